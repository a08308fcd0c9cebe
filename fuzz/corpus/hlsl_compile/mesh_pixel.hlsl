float3 light0_pos : register(c3);
float4 light0_ambient : register(c4);
float4 light0_diffuse : register(c5);
float4 light0_specular : register(c6);
float4 light0_attenrange : register(c7);
float3 light1_dir : register(c8);
float4 light1_ambient : register(c9);
float4 light1_diffuse : register(c10);
float4 light1_specular : register(c11);

struct PS_INPUT
{
    float4 colour : COLOR0;
    float4 specular : COLOR1;
    float2 texcoord : TEXCOORD0;
    float3 normal : TEXCOORD1;
    float3 worldPos : TEXCOORD2;
};

float mat_power : register(c0);
float3 view_pos : register(c1);
float4 mat_diffuse_col : register(c2);
sampler base_map : register(s0);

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

float4 main( const PS_INPUT input ) : COLOR0
{
    float4 textureColour = tex2D( base_map, input.texcoord );
    float3 P = input.worldPos;
    float3 N = normalize( input.normal );
    float3 V = normalize( view_pos - input.worldPos );
    float4 diffuse = input.colour;
    float4 specular = 0;
    COLOR_PAIR lit;
    lit = DoPointLight( mat_power, light0_pos, light0_attenrange.w, light0_attenrange.xyz, light0_ambient, light0_diffuse, light0_specular, P, N, V );
    diffuse += lit.Color;
    specular += lit.ColorSpec;
    lit = DoDirLight( mat_power, light1_dir, light1_ambient, light1_diffuse, light1_specular, N, V );
    diffuse += lit.Color;
    specular += lit.ColorSpec;
    diffuse *= mat_diffuse_col;
    diffuse = min( diffuse, 1.0f );
    return textureColour * diffuse + min( specular * input.specular, 1.0f );
}
