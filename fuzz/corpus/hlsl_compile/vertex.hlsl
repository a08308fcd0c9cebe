// skinned, coloured by index
float3 light0_dir : register(c26);
float4 light0_diffuse : register(c27);
#define MAX_MATRIX 2
float4x3 bones[MAX_MATRIX] : register(c30);
float4 palette[4] : register(c10);

struct VS_INPUT
{
    float4 vPosition : POSITION;
    float3 vNormal : NORMAL;
    float4 vBlendIndices : BLENDINDICES;
    float2 vTex0 : TEXCOORD0;
};

struct VS_OUTPUT
{
    float4 vPosition : POSITION;
    float4 vDiffuse : COLOR0;
    float2 vTex0 : TEXCOORD0;
    float vFog : FOG;
};

struct COLOR_PAIR
{
    float4 Color : COLOR0;
    float4 ColorSpec : COLOR1;
};

float4x4 wvp_matrix : register(c0);
float mat_power : register(c7);
float4 fogparam : register(c25);

COLOR_PAIR DoDirLight( float3 lightDir, float4 diffuse, float3 N )
{
    COLOR_PAIR Out;
    float NdotL = dot( N, -lightDir );
    Out.Color = 0;
    Out.ColorSpec = 0;
    if ( NdotL > 0.0f && mat_power >= 0 )
        Out.Color += NdotL * diffuse;
    return Out;
}

float4 First( float4 list[4] )
{
    return list[0];
}

VS_OUTPUT main( const VS_INPUT v )
{
    VS_OUTPUT o = (VS_OUTPUT)0;
    int4 indices = D3DCOLORtoUBYTE4( v.vBlendIndices );
    float3 pos = mul( v.vPosition, bones[indices.x] );
    float3 N = normalize( mul( v.vNormal, (float3x3)bones[indices.x] ) );
    o.vPosition = mul( float4( pos, 1 ), wvp_matrix );
    COLOR_PAIR lit = DoDirLight( light0_dir, light0_diffuse, N );
    o.vDiffuse = palette[indices.y] + lit.Color * 0 + First( palette ) * 0;
    o.vDiffuse = min( o.vDiffuse, 1.0f );
    o.vTex0 = v.vTex0;
    o.vFog = saturate( ( fogparam.y - length( pos ) ) * fogparam.z );
    return o;
}
