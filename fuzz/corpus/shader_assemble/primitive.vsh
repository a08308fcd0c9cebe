vs.1.1

dcl_position v0

m4x4 oPos, v0, c0   ; transform vertices by view/projection matrix
mov oD0, c4
