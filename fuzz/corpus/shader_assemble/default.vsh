vs.1.1

; c0-c3 - wvp

dcl_position v0
dcl_normal v1
dcl_color v2
dcl_texcoord v3

m4x4 oPos, v0, c0   ; transform vertices by view/projection matrix
mov oD0, v2         ; load color from register 2 to diffuse color
mov oT0, v3
