float3 light0_pos : register(c26);
float4 light0_ambient : register(c27);
float4 light0_diffuse : register(c28);
float4 light0_specular : register(c29);
float4 light0_attenrange : register(c30);
float3 light1_dir : register(c31);
float4 light1_ambient : register(c32);
float4 light1_diffuse : register(c33);
float4 light1_specular : register(c34);
float3 light2_pos : register(c35);
float3 light2_dir : register(c36);
float4 light2_ambient : register(c37);
float4 light2_diffuse : register(c38);
float4 light2_specular : register(c39);
float4 light2_attenrange : register(c40);
float3 light2_spot : register(c41);

#define MAX_MATRIX 40
float4x3 mWorld[MAX_MATRIX] : register(c42);

struct VS_INPUT
{
    float4 vPosition : POSITION;
    float3 vNormal : NORMAL;
    float4 vColour : COLOR0;
    float4 vBlendWeights : BLENDWEIGHT;
    float4 vBlendIndices : BLENDINDICES;
    float2 vTex0 : TEXCOORD0;
};

struct VS_OUTPUT
{
    float4 vPosition : POSITION;
    float4 vDiffuse : COLOR0;
    float4 vSpecular : COLOR1;
    float2 vTex0 : TEXCOORD0;
    float3 vNormal : TEXCOORD1;
    float3 vWorldPos : TEXCOORD2;
    float2 vTex3 : TEXCOORD3;
    float vFog : FOG;
};

float4x4 wvp_matrix : register(c0);
float4 mat_ambient_col : register(c4);
float4 mat_diffuse_col : register(c5);
float4 mat_specular_col : register(c6);
float mat_power : register(c7);
float3 view_pos : register(c8);
float4 c_shc[7] : register(c9);
float4x4 shadow_wvp_matrix : register(c17);
float4x4 w_matrix : register(c21);
float4 fogparam : register(c25);

struct COLOR_PAIR
{
    float4 Color : COLOR0;
    float4 ColorSpec : COLOR1;
};

float3 SphericalHarmonicsEvaluate( float3 normal, float4 shc[7] )
{
    float4 h = float4( normal, 1.0f );
    float3 linearPart = float3( dot( h, shc[0] ), dot( h, shc[1] ), dot( h, shc[2] ) );
    float4 q = float4( normal.x * normal.y, normal.y * normal.z, normal.z * normal.z, normal.x * normal.z );
    float3 quadraticPart = float3( dot( q, shc[3] ), dot( q, shc[4] ), dot( q, shc[5] ) );
    float3 lastPart = shc[6].xyz * ( normal.x * normal.x - normal.y * normal.y );
    return linearPart + quadraticPart + lastPart;
}

COLOR_PAIR DoDirLight( float power, float3 lightDir, float4 ambient, float4 diffuse, float4 specular, float3 N, float3 V )
{
    COLOR_PAIR Out;
    float3 L = -lightDir;
    float NdotL = dot( N, L );
    Out.Color = ambient;
    Out.ColorSpec = 0;
    if ( NdotL > 0.0f )
    {
        Out.Color += NdotL * diffuse;
        float3 H = normalize( L + V );
        Out.ColorSpec = pow( max( 0.0f, dot( H, N ) ), power ) * specular;
    }
    return Out;
}

COLOR_PAIR DoPointLight( float power, float3 pos, float range, float3 atten, float4 ambient, float4 diffuse, float4 specular, float3 P, float3 N, float3 V )
{
    COLOR_PAIR Out;
    float3 L = normalize( pos - P );
    float NdotL = dot( N, L );
    float d = length( pos - P );
    Out.Color = ambient;
    Out.ColorSpec = 0;
    if ( NdotL >= 0.0f && d <= range )
    {
        float a = 1.0f / ( atten.x + atten.y * d + atten.z * d * d );
        Out.Color = ( Out.Color + NdotL * diffuse ) * a;
        float3 H = ( L + V ) * 0.5f;
        Out.ColorSpec = pow( max( 0.0f, dot( H, N ) ), power ) * specular * a;
    }
    return Out;
}

COLOR_PAIR DoSpotLight( float power, float3 pos, float3 dir, float range, float3 atten, float3 spot, float4 ambient, float4 diffuse, float4 specular, float3 P, float3 N, float3 V )
{
    COLOR_PAIR Out;
    float3 L = normalize( pos - P );
    float NdotL = dot( N, L );
    float d = length( pos - P );
    Out.Color = ambient;
    Out.ColorSpec = 0;
    if ( NdotL >= 0.0f && d <= range )
    {
        float rho = dot( -dir, L );
        float a = 1.0f / ( atten.x + atten.y * d + atten.z * d * d );
        a *= pow( saturate( ( rho - spot.y ) / ( spot.x - spot.y ) ), spot.z );
        Out.Color = ( Out.Color + NdotL * diffuse ) * a;
        float3 H = ( L + V ) * 0.5f;
        Out.ColorSpec = pow( max( 0.0f, dot( H, N ) ), power ) * specular * a;
    }
    return Out;
}

COLOR_PAIR DoDirLightNoSpec( float power, float3 lightDir, float4 ambient, float4 diffuse, float3 N, float3 V )
{
    COLOR_PAIR Out;
    float3 L = -lightDir;
    float NdotL = dot( N, L );
    Out.Color = ambient;
    Out.ColorSpec = 0;
    if ( NdotL > 0.0f )
    {
        Out.Color += NdotL * diffuse;
    }
    return Out;
}

COLOR_PAIR DoPointLightNoSpec( float power, float3 pos, float range, float3 atten, float4 ambient, float4 diffuse, float3 P, float3 N, float3 V )
{
    COLOR_PAIR Out;
    float3 L = normalize( pos - P );
    float NdotL = dot( N, L );
    float d = length( pos - P );
    Out.Color = ambient;
    Out.ColorSpec = 0;
    if ( NdotL >= 0.0f && d <= range )
    {
        float a = 1.0f / ( atten.x + atten.y * d + atten.z * d * d );
        Out.Color = ( Out.Color + NdotL * diffuse ) * a;
    }
    return Out;
}

COLOR_PAIR DoSpotLightNoSpec( float power, float3 pos, float3 dir, float range, float3 atten, float3 spot, float4 ambient, float4 diffuse, float3 P, float3 N, float3 V )
{
    COLOR_PAIR Out;
    float3 L = normalize( pos - P );
    float NdotL = dot( N, L );
    float d = length( pos - P );
    Out.Color = ambient;
    Out.ColorSpec = 0;
    if ( NdotL >= 0.0f && d <= range )
    {
        float rho = dot( -dir, L );
        float a = 1.0f / ( atten.x + atten.y * d + atten.z * d * d );
        a *= pow( saturate( ( rho - spot.y ) / ( spot.x - spot.y ) ), spot.z );
        Out.Color = ( Out.Color + NdotL * diffuse ) * a;
    }
    return Out;
}

VS_OUTPUT main( const VS_INPUT v )
{
    VS_OUTPUT o = (VS_OUTPUT)0;
    int4 indices = D3DCOLORtoUBYTE4( v.vBlendIndices );
    float3 blendPos = 0;
    float3 blendNormal = 0;
    blendPos += mul( v.vPosition, mWorld[indices.x] ) * v.vBlendWeights.x;
    blendNormal += mul( v.vNormal, (float3x3)mWorld[indices.x] ) * v.vBlendWeights.x;
    blendPos += mul( v.vPosition, mWorld[indices.y] ) * v.vBlendWeights.y;
    blendNormal += mul( v.vNormal, (float3x3)mWorld[indices.y] ) * v.vBlendWeights.y;
    blendPos += mul( v.vPosition, mWorld[indices.z] ) * v.vBlendWeights.z;
    blendNormal += mul( v.vNormal, (float3x3)mWorld[indices.z] ) * v.vBlendWeights.z;
    blendPos += mul( v.vPosition, mWorld[indices.w] ) * v.vBlendWeights.w;
    blendNormal += mul( v.vNormal, (float3x3)mWorld[indices.w] ) * v.vBlendWeights.w;
    float4 pos = float4( blendPos, 1.0f );
    float3 nrm = blendNormal;
    o.vPosition = mul( pos, wvp_matrix );
    float3 P = mul( pos, w_matrix ).xyz;
    float3 N = normalize( mul( nrm, (float3x3)w_matrix ) );
    o.vTex0 = v.vTex0;
    float3 V = normalize( view_pos - P );
    o.vDiffuse = mat_ambient_col;
    o.vSpecular = 0;
    float fogDistance = length( view_pos - P );
    o.vFog = saturate( ( fogparam.y - fogDistance ) * fogparam.z );
    o.vTex3 = mul( float4( v.vPosition.xyz, 1.0f ), shadow_wvp_matrix ).xy;
    COLOR_PAIR lit;
    o.vDiffuse += float4( SphericalHarmonicsEvaluate( N, c_shc ), 1.0f );
    lit = DoPointLight( mat_power, light0_pos, light0_attenrange.w, light0_attenrange.xyz, light0_ambient, light0_diffuse, light0_specular, P, N, V );
    o.vDiffuse += lit.Color;
    o.vSpecular += lit.ColorSpec;
    lit = DoDirLight( mat_power, light1_dir, light1_ambient, light1_diffuse, light1_specular, N, V );
    o.vDiffuse += lit.Color;
    o.vSpecular += lit.ColorSpec;
    lit = DoSpotLight( mat_power, light2_pos, light2_dir, light2_attenrange.w, light2_attenrange.xyz, light2_spot, light2_ambient, light2_diffuse, light2_specular, P, N, V );
    o.vDiffuse += lit.Color;
    o.vSpecular += lit.ColorSpec;
    o.vDiffuse *= mat_diffuse_col;
    o.vSpecular *= mat_specular_col;
    o.vDiffuse = min( o.vDiffuse, 1.0f );
    o.vSpecular = min( o.vSpecular, 1.0f );
    return o;
}
