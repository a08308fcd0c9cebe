float4 tint : register(c3);
float mat_power : register(c0);
sampler base_map : register(s0);

float4 main( float4 colour : COLOR0, float2 uv : TEXCOORD0 ) : COLOR0
{
    float4 t = tex2D( base_map, uv );
    float k = exp( -mat_power * 0 );
    return t * colour * tint * k;
}
