// SPDX-License-Identifier: GPL-3.0-or-later
// The renderer's programs: the model shader in its four variants and the
// flat one for text and lines, and where their uniforms are.
#include <string>

#include "platform/window/renderer_internal.h"

namespace render {
namespace {

// Locations 3 to 6 take the four rows of one placement, starting at INSTANCE_ROW_LOCATION, so that
// constant and this layout must change together. The normal leaves here without unit length: a
// placement that scales x by 2 has the cofactor matrix diag(1, 2, 2). The fragment shader
// normalises it for each pixel.
const char* const MODEL_VERTEX_SHADER = R"(
layout(location = 0) in vec3 a_position;
layout(location = 1) in vec3 a_normal;
layout(location = 2) in vec2 a_uv;
layout(location = 3) in vec4 a_row0;
layout(location = 4) in vec4 a_row1;
layout(location = 5) in vec4 a_row2;
layout(location = 6) in vec4 a_row3;
uniform mat4 u_view_projection;
out vec3 v_world;
out vec3 v_normal;
out vec2 v_uv;
void main() {
    // The rows of the game's row-vector matrix are the columns here, so
    // world * p is the game's p x M.
    mat4 world = mat4(a_row0, a_row1, a_row2, a_row3);
    vec4 position = world * vec4(a_position, 1.0);
    // The cofactor matrix carries normals through any placement, scaled or
    // not, exactly as the placed triangle's own cross product would.
    mat3 m = mat3(world);
    v_normal = mat3(cross(m[1], m[2]), cross(m[2], m[0]), cross(m[0], m[1])) * a_normal;
    v_world = position.xyz;
    v_uv = a_uv;
    gl_Position = u_view_projection * position;
}
)";

// Compiled once per kind of surface (textured or not, lit by the point
// light or along the view), with TEXTURED and POINT_LIGHT defined or not:
// llvmpipe runs both sides of a branch on a uniform for every pixel, so the
// choice is made before the shader is compiled.
const char* const MODEL_FRAGMENT_SHADER = R"(
in vec3 v_world;
in vec3 v_normal;
in vec2 v_uv;
uniform vec4 u_diffuse;
uniform vec3 u_ambient;
uniform vec3 u_emissive;
uniform vec3 u_specular;
uniform float u_power;
uniform sampler2D u_texture;
uniform vec3 u_camera;
uniform vec3 u_light_position;
uniform vec3 u_light_direction;
uniform float u_light_range;
uniform vec3 u_attenuation;
out vec4 o_colour;
void main() {
#ifdef TEXTURED
    vec4 texel = texture(u_texture, v_uv);
#else
    vec4 texel = vec4(1.0);
#endif
    vec3 n = normalize(v_normal);
#ifdef POINT_LIGHT
    vec3 to_light = u_light_position - v_world;
    float d = length(to_light);
    vec3 l = to_light / max(d, 1e-6);
    float falloff = u_attenuation.x + (u_attenuation.y + u_attenuation.z * d) * d;
    float strength = d <= u_light_range ? 1.0 / max(falloff, 1e-6) : 0.0;
#else
    vec3 l = u_light_direction;
    float strength = 1.0;
#endif
    float lambert = max(dot(n, l), 0.0);
    vec3 h = normalize(l + normalize(u_camera - v_world));
    float highlight = lambert > 0.0 ? pow(max(dot(n, h), 0.0), u_power) : 0.0;
    vec3 lit = u_emissive + strength * (u_ambient + u_diffuse.rgb * lambert);
    o_colour = vec4(lit * texel.rgb + strength * highlight * u_specular, u_diffuse.a * texel.a);
}
)";

// Positions come in screen pixels with the origin at the top left and y downwards, so y is flipped
// on its way to clip space. With u_screen at 640 x 480, the point (0, 0) becomes (-1, 1) and (320,
// 120) becomes (0, 0.5).
const char* const FLAT_VERTEX_SHADER = R"(
layout(location = 0) in vec2 a_position;
layout(location = 1) in vec2 a_uv;
uniform vec2 u_screen;
out vec2 v_uv;
void main() {
    v_uv = a_uv;
    gl_Position = vec4(a_position.x * 2.0 / u_screen.x - 1.0, 1.0 - a_position.y * 2.0 / u_screen.y, 0.0, 1.0);
}
)";

// The tint touches only the texel's colour and its alpha passes through unchanged, so a white
// opaque texel gives u_colour itself.
const char* const FLAT_FRAGMENT_SHADER = R"(
in vec2 v_uv;
uniform sampler2D u_texture;
uniform vec3 u_colour;
out vec4 o_colour;
void main() {
    vec4 texel = texture(u_texture, v_uv);
    o_colour = vec4(texel.rgb * u_colour, texel.a);
}
)";

// Returns a shader the caller must delete, or 0 with the reason in *error and the shader already
// deleted.
GLuint compile(GLenum type, const char* source, std::string* error) {
    GLuint shader = glCreateShader(type);
    // The language's line comes first, as each platform's OpenGL wants it.
    const char* parts[] = {GLSL_VERSION_LINE, source};
    // Null lengths tell OpenGL that both parts end in a zero byte.
    glShaderSource(shader, 2, parts, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[1024] = {};
        glGetShaderInfoLog(shader, sizeof log, nullptr, log);
        // The driver's log may run over several lines; they are joined so that the reason stays a
        // single line.
        for (char* c = log; *c; ++c)
            if (*c == '\n') *c = ' ';
        *error = std::string("a shader does not compile: ") + log;
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

// Builds a program from two sources that lack their version line. The caller owns the result; on
// failure it gets 0 and *error is filled, with no shader or program left over.
GLuint link(const char* vertex_source, const char* fragment_source, std::string* error) {
    GLuint vertex = compile(GL_VERTEX_SHADER, vertex_source, error);
    if (!vertex) return 0;
    GLuint fragment = compile(GL_FRAGMENT_SHADER, fragment_source, error);
    if (!fragment) {
        glDeleteShader(vertex);
        return 0;
    }
    GLuint program = glCreateProgram();
    glAttachShader(program, vertex);
    glAttachShader(program, fragment);
    glLinkProgram(program);
    // An attached shader is only marked for deletion and goes when its program does, so both
    // outcomes below need no further clean-up of shaders.
    glDeleteShader(vertex);
    glDeleteShader(fragment);
    GLint ok = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (!ok) {
        *error = "the shaders do not link";
        glDeleteProgram(program);
        return 0;
    }
    return program;
}

// Also serves a half-finished set: OpenGL ignores the name 0, and resetting each record keeps a
// second call from deleting a name twice.
void delete_model_programs() {
    for (Renderer::ModelProgram& program : renderer.models) {
        glDeleteProgram(program.name);
        program = Renderer::ModelProgram{};
    }
}

// Pairs each location field with its name in the GLSL source. A new model uniform needs a field in
// ModelProgram and a row here, or its location is never looked up.
const struct {
    GLint Renderer::ModelProgram::*location;
    const char* name;
} MODEL_UNIFORMS[] = {
    {&Renderer::ModelProgram::view_projection, "u_view_projection"},
    {&Renderer::ModelProgram::diffuse, "u_diffuse"},
    {&Renderer::ModelProgram::ambient, "u_ambient"},
    {&Renderer::ModelProgram::emissive, "u_emissive"},
    {&Renderer::ModelProgram::specular, "u_specular"},
    {&Renderer::ModelProgram::power, "u_power"},
    {&Renderer::ModelProgram::texture, "u_texture"},
    {&Renderer::ModelProgram::camera, "u_camera"},
    {&Renderer::ModelProgram::light_position, "u_light_position"},
    {&Renderer::ModelProgram::light_direction, "u_light_direction"},
    {&Renderer::ModelProgram::light_range, "u_light_range"},
    {&Renderer::ModelProgram::attenuation, "u_attenuation"},
};

// The variant's number is a pair of bits: 0 is plain, 1 textured, 2 lit by the point light, 3
// both. Code that picks a program from renderer.models must build its index the same way.
bool link_model_programs(std::string* error) {
    for (int variant = 0; variant < 4; ++variant) {
        // The defines go before the shader's text but after the version line, which compile() puts
        // first because GLSL allows no define ahead of it.
        std::string fragment = std::string(variant & 1 ? "#define TEXTURED\n" : "") +
                               (variant & 2 ? "#define POINT_LIGHT\n" : "") + MODEL_FRAGMENT_SHADER;
        Renderer::ModelProgram& program = renderer.models[variant];
        // The name is stored before it is tested, so the clean-up finds every variant linked so
        // far. If variant 2 fails, 0 and 1 are deleted while 2 and 3 still hold 0.
        const GLuint p = program.name = link(MODEL_VERTEX_SHADER, fragment.c_str(), error);
        if (!p) {
            delete_model_programs();
            return false;
        }
        // A uniform that a variant does not use, such as u_texture without TEXTURED, gets location
        // -1, and OpenGL silently ignores values set there. One table therefore does for all four
        // variants.
        for (const auto& uniform : MODEL_UNIFORMS) program.*uniform.location = glGetUniformLocation(p, uniform.name);
    }
    return true;
}

}  // namespace

// Needs a current OpenGL context. The model programs come first, so a failure of the flat one has
// only those to undo.
bool link_programs(std::string* error) {
    if (!link_model_programs(error)) return false;
    renderer.flat_program = link(FLAT_VERTEX_SHADER, FLAT_FRAGMENT_SHADER, error);
    if (!renderer.flat_program) {
        delete_model_programs();
        return false;
    }
    renderer.flat_screen = glGetUniformLocation(renderer.flat_program, "u_screen");
    renderer.flat_texture = glGetUniformLocation(renderer.flat_program, "u_texture");
    renderer.flat_colour = glGetUniformLocation(renderer.flat_program, "u_colour");
    return true;
}

// The context that the programs were linked in must still be current here.
void delete_programs() {
    delete_model_programs();
    glDeleteProgram(renderer.flat_program);
}

}  // namespace render
