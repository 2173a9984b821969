// SPDX-License-Identifier: GPL-3.0-or-later
// Metasequoia text models: a line reader over the raw bytes, then per object
// mirror copies, normals and triangles per material.
//
// The reader trusts nothing in the file: every count it announces is only
// checked against what was actually read, never used to size a buffer, and
// every read stays inside [data, data + size).
//
// Index of this file:
// [SECTION] Limits and vectors
// [SECTION] Tokens
// [SECTION] Objects as read
// [SECTION] Geometry of one object
// [SECTION] The reader
// [SECTION] Names and paths
// [SECTION] Materials
// [SECTION] Objects
// [SECTION] Triangles per material
// [SECTION] Parsing and loading
#include "platform/mqo.h"

#include <iconv.h>

#include <algorithm>
#include <charconv>
#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <string_view>
#include <type_traits>

#include "core/maths.h"

namespace {

// ---------------------------------------------------------------------------
// [SECTION] Limits and vectors
// ---------------------------------------------------------------------------

using Text = std::string_view;

// Far beyond any model of the game (96 bytes each); a small hostile file of
// long polygons and mirrors would otherwise ask for gigabytes.
constexpr size_t kMaxTriangles = 1000000;
// Normal groups kept per vertex; corners beyond them get their face normal.
// Only a vertex where many sharp creases meet reaches it.
constexpr int kMaxNormalGroups = 32;
constexpr double kPi = 3.14159265358979323846;

struct Vec3 {
    double x, y, z;
};

Vec3 operator-(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec3 operator+(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
double dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vec3 cross(Vec3 a, Vec3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }

// Unit vector along v, or {0, 0, 0} when v has no usable direction.
Vec3 unit(Vec3 v) {
    double len = std::sqrt(dot(v, v));
    if (!(len > 0) || !std::isfinite(len)) return {0, 0, 0};
    return {v.x / len, v.y / len, v.z / len};
}

bool is_zero(Vec3 v) { return v.x == 0 && v.y == 0 && v.z == 0; }

// ---------------------------------------------------------------------------
// [SECTION] Tokens
// ---------------------------------------------------------------------------
// Words within one line: blanks and parentheses separate them; strings are
// quoted and carry no escapes.

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

void skip_blanks(Text& t) {
    while (!t.empty() && is_blank(t.front())) t.remove_prefix(1);
}

bool ends_word(Text t) { return t.empty() || is_blank(t.front()) || t.front() == '(' || t.front() == ')'; }

Text take_word(Text& t) {
    skip_blanks(t);
    size_t n = 0;
    while (n < t.size() && !is_blank(t[n]) && t[n] != '(' && t[n] != ')' && t[n] != '"') ++n;
    Text word = t.substr(0, n);
    t.remove_prefix(n);
    return word;
}

bool take_char(Text& t, char c) {
    skip_blanks(t);
    if (t.empty() || t.front() != c) return false;
    t.remove_prefix(1);
    return true;
}

bool at_end(Text t) {
    skip_blanks(t);
    return t.empty();
}

// std::from_chars for a float or a double. The libc++ of Debian's Emscripten
// reads no floating-point numbers with it; there the C library's strtof
// and strtod, which round as exactly and know only the "C" locale, read
// the characters from_chars would take (no leading blank or '+', no hex).
template <typename Real>
std::from_chars_result read_real(const char* first, const char* last, Real& value) {
#if defined(__cpp_lib_to_chars)
    return std::from_chars(first, last, value);
#else
    const char* span = first;
    while (span != last && Text("0123456789-+.eE").find(*span) != Text::npos && (span != first || *span != '+')) ++span;
    const std::string number(first, span);
    char* stop = nullptr;
    errno = 0;
    const Real read =
        std::is_same_v<Real, float> ? std::strtof(number.c_str(), &stop) : std::strtod(number.c_str(), &stop);
    if (stop == number.c_str()) return {first, std::errc::invalid_argument};
    // Too large, or too small for anything but zero; subnormals, which also set ERANGE, are read.
    if (errno == ERANGE && (read == 0 || std::isinf(read)))
        return {first + (stop - number.c_str()), std::errc::result_out_of_range};
    value = read;
    return {first + (stop - number.c_str()), std::errc()};
#endif
}

bool take_float(Text& t, float* value) {
    skip_blanks(t);
    if (!t.empty() && t.front() == '+') t.remove_prefix(1);
    const char* last = t.data() + t.size();
    std::from_chars_result read = read_real(t.data(), last, *value);
    if (read.ec == std::errc::result_out_of_range) {  // too small for a float is zero; too large is an error
        double wide = 0;
        read = read_real(t.data(), last, wide);
        if (read.ec != std::errc() || std::fabs(wide) > FLT_MAX) return false;
        *value = static_cast<float>(wide);
    }
    if (read.ec != std::errc() || !std::isfinite(*value)) return false;
    t.remove_prefix(static_cast<size_t>(read.ptr - t.data()));
    return ends_word(t);
}

bool take_int(Text& t, long long lo, long long hi, long long* value) {
    skip_blanks(t);
    if (!t.empty() && t.front() == '+') t.remove_prefix(1);
    const char* last = t.data() + t.size();
    auto [next, ec] = std::from_chars(t.data(), last, *value);
    if (ec != std::errc() || *value < lo || *value > hi) return false;
    t.remove_prefix(static_cast<size_t>(next - t.data()));
    return ends_word(t);
}

bool take_floats(Text& t, float* values, int count) {
    for (int i = 0; i < count; ++i)
        if (!take_float(t, &values[i])) return false;
    return true;
}

bool take_string(Text& t, Text* s) {
    if (!take_char(t, '"')) return false;
    size_t close = t.find('"');
    if (close == Text::npos) return false;
    *s = t.substr(0, close);
    t.remove_prefix(close + 1);
    return true;
}

// key(args): the arguments up to the closing parenthesis outside quotes.
bool take_group(Text& t, Text* key, Text* args) {
    *key = take_word(t);
    if (key->empty() || !take_char(t, '(')) return false;
    bool quoted = false;
    for (size_t i = 0; i < t.size(); ++i) {
        if (t[i] == '"') {
            quoted = !quoted;
        } else if (t[i] == ')' && !quoted) {
            *args = t.substr(0, i);
            t.remove_prefix(i + 1);
            return true;
        }
    }
    return false;
}

// Names are case-insensitive.
bool is(Text word, const char* name) {
    size_t n = std::strlen(name);
    if (word.size() != n) return false;
    for (size_t i = 0; i < n; ++i) {
        char a = word[i], b = name[i];
        if (a >= 'A' && a <= 'Z') a = static_cast<char>(a - 'A' + 'a');
        if (b >= 'A' && b <= 'Z') b = static_cast<char>(b - 'A' + 'a');
        if (a != b) return false;
    }
    return true;
}

bool opens_block(Text line) { return !line.empty() && line.back() == '{'; }
bool closes_block(Text line) { return !line.empty() && line.front() == '}'; }

// A line ending in [size] is followed by size raw bytes.
bool binary_size(Text line, size_t* size) {
    if (line.empty() || line.back() != ']') return false;
    size_t open = line.rfind('[');
    if (open == Text::npos) return false;
    Text digits = line.substr(open + 1, line.size() - open - 2);
    auto [next, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), *size);
    return ec == std::errc() && next == digits.data() + digits.size();
}

bool ascii(Text s) {
    for (char c : s)
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
}

bool valid_utf8(Text s) {
    for (size_t i = 0; i < s.size();) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        size_t extra = c < 0x80 ? 0 : (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : 4;
        if (extra == 4 || extra >= s.size() - i) return false;
        for (size_t k = 1; k <= extra; ++k)
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
        i += extra + 1;
    }
    return true;
}

// ---------------------------------------------------------------------------
// [SECTION] Objects as read
// ---------------------------------------------------------------------------

struct Polygon {
    uint32_t first;  // into corners
    uint32_t count;
    int material;
};

// One Object chunk as read, in the file's coordinates.
struct ObjectData {
    std::vector<Vec3> positions;
    std::vector<Polygon> polygons;
    std::vector<uint32_t> corners;  // vertex index per polygon corner
    std::vector<float> uvs;         // two per corner
    uint32_t max_index = 0;
    bool visible = true;
    bool smooth = true;
    float facet = 59.5f;
    long long mirror = 0;
    long long mirror_axis = 1;
};

// ---------------------------------------------------------------------------
// [SECTION] Geometry of one object
// ---------------------------------------------------------------------------

// Triangles of a polygon as offsets of its corners, wound as the file winds
// the polygon. A fan (0, i, i+1) when every fan triangle turns the polygon's
// way, which keeps the editor's own split of quads; ear clipping for a
// concave polygon, where a fan would fold over itself. Ear clipping spends
// `budget` point tests; once it is spent, or on a polygon too tangled to
// find an ear in, the rest is a fan.
void triangulate(const std::vector<Vec3>& positions, const uint32_t* corner, uint32_t count, size_t* budget,
                 std::vector<uint32_t>* out) {
    auto at = [&](uint32_t k) { return positions[corner[k]]; };
    Vec3 normal{0, 0, 0};
    for (uint32_t k = 0; k < count; ++k) {
        Vec3 a = at(k), b = at((k + 1) % count);
        normal = normal + Vec3{(a.y - b.y) * (a.z + b.z), (a.z - b.z) * (a.x + b.x), (a.x - b.x) * (a.y + b.y)};
    }
    bool fan = true;
    for (uint32_t i = 1; fan && i + 1 < count; ++i) fan = dot(cross(at(i) - at(0), at(i + 1) - at(0)), normal) >= 0;
    if (fan) {
        for (uint32_t i = 1; i + 1 < count; ++i) out->insert(out->end(), {0, i, i + 1});
        return;
    }
    // Flat coordinates on the polygon's plane, in which it turns counter-clockwise.
    int axis = std::fabs(normal.x) > std::fabs(normal.y) ? (std::fabs(normal.x) > std::fabs(normal.z) ? 0 : 2)
                                                         : (std::fabs(normal.y) > std::fabs(normal.z) ? 1 : 2);
    double side = (axis == 0 ? normal.x : axis == 1 ? normal.y : normal.z) < 0 ? -1 : 1;
    std::vector<double> u(count), v(count);
    for (uint32_t k = 0; k < count; ++k) {
        Vec3 p = at(k);
        u[k] = axis == 0 ? p.y : axis == 1 ? p.z : p.x;
        v[k] = (axis == 0 ? p.z : axis == 1 ? p.x : p.y) * side;
    }
    auto turn = [&](uint32_t a, uint32_t b, uint32_t c) {
        return (u[b] - u[a]) * (v[c] - v[a]) - (v[b] - v[a]) * (u[c] - u[a]);
    };
    auto same = [&](uint32_t a, uint32_t b) { return u[a] == u[b] && v[a] == v[b]; };
    // An ear: a convex corner whose triangle holds no other corner.
    auto is_ear = [&](const std::vector<uint32_t>& ring, uint32_t a, uint32_t b, uint32_t c) {
        if (turn(a, b, c) <= 0) return false;
        for (uint32_t q : ring) {
            if (same(q, a) || same(q, b) || same(q, c)) continue;
            if (turn(a, b, q) >= 0 && turn(b, c, q) >= 0 && turn(c, a, q) >= 0) return false;
        }
        return true;
    };
    std::vector<uint32_t> ring(count);
    for (uint32_t k = 0; k < count; ++k) ring[k] = k;
    size_t j = 0;
    while (ring.size() > 3) {
        const size_t m = ring.size();
        bool found = false;
        for (size_t tried = 0; !found && tried < m && *budget >= m; ++tried) {
            *budget -= m;
            found = is_ear(ring, ring[(j + m - 1) % m], ring[j], ring[(j + 1) % m]);
            if (!found) j = (j + 1) % m;
        }
        if (!found) break;
        out->insert(out->end(), {ring[(j + m - 1) % m], ring[j], ring[(j + 1) % m]});
        ring.erase(ring.begin() + static_cast<std::ptrdiff_t>(j));
        j = (j + m - 2) % (m - 1);  // the corner before, whose ear has changed
    }
    for (size_t i = 1; i + 1 < ring.size(); ++i) out->insert(out->end(), {ring[0], ring[i], ring[i + 1]});
}

// An object with its mirror copies, placed: what gets drawn.
struct Mesh {
    struct Face {
        const Polygon* source;
        uint32_t first;            // into corners
        bool front_is_file_order;  // false for the file's own faces, which are clockwise
        Vec3 normal;               // unit, towards the front; zero for a degenerate face
    };
    std::vector<Vec3> positions;
    std::vector<Face> faces;
    std::vector<uint32_t> corners;  // into positions
    std::vector<uint32_t> face_of_corner;
};

// One copy per subset of the mirrored axes, each with those coordinates
// negated; an odd number of negations turns the faces inside out. A
// connected mirror shares the vertices that lie on the mirror plane, so the
// halves smooth into one surface.
Mesh mirrored(const ObjectData& o, int axes) {
    const size_t n = o.positions.size();
    size_t base[8] = {};
    int copies[8];
    int copy_count = 0;
    for (int s = 0; s < 8; ++s)
        if ((s & ~axes) == 0) {
            base[s] = n * static_cast<size_t>(copy_count);
            copies[copy_count++] = s;
        }
    double extent = 0;
    for (const Vec3& v : o.positions) extent = std::max({extent, std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)});
    const double on_plane = o.mirror == 2 ? extent * 1e-5 : -1;

    Mesh mesh;
    mesh.positions.resize(n * static_cast<size_t>(copy_count));
    mesh.faces.reserve(o.polygons.size() * static_cast<size_t>(copy_count));
    mesh.corners.reserve(o.corners.size() * static_cast<size_t>(copy_count));
    for (int c = 0; c < copy_count; ++c) {
        const int s = copies[c];
        for (size_t i = 0; i < n; ++i) {
            Vec3 v = o.positions[i];
            mesh.positions[base[s] + i] = {s & 1 ? -v.x : v.x, s & 2 ? -v.y : v.y, s & 4 ? -v.z : v.z};
        }
        const bool odd = ((s & 1) + (s >> 1 & 1) + (s >> 2 & 1)) % 2 == 1;
        for (const Polygon& poly : o.polygons) {
            mesh.faces.push_back({&poly, static_cast<uint32_t>(mesh.corners.size()), odd, {0, 0, 0}});
            for (uint32_t k = 0; k < poly.count; ++k) {
                uint32_t i = o.corners[poly.first + k];
                const Vec3& v = o.positions[i];
                int on = (std::fabs(v.x) <= on_plane ? 1 : 0) | (std::fabs(v.y) <= on_plane ? 2 : 0) |
                         (std::fabs(v.z) <= on_plane ? 4 : 0);
                mesh.corners.push_back(static_cast<uint32_t>(base[s & ~on] + i));
                mesh.face_of_corner.push_back(static_cast<uint32_t>(mesh.faces.size() - 1));
            }
        }
    }
    return mesh;
}

// Newell's normal, which also suits a polygon that is not quite flat.
void face_normals(Mesh* mesh) {
    for (Mesh::Face& f : mesh->faces) {
        const uint32_t count = f.source->count;
        Vec3 sum{0, 0, 0};
        for (uint32_t k = 0; k < count; ++k) {
            Vec3 a = mesh->positions[mesh->corners[f.first + k]];
            Vec3 b = mesh->positions[mesh->corners[f.first + (k + 1) % count]];
            sum = sum + Vec3{(a.y - b.y) * (a.z + b.z), (a.z - b.z) * (a.x + b.x), (a.x - b.x) * (a.y + b.y)};
        }
        f.normal = unit(f.front_is_file_order ? sum : Vec3{-sum.x, -sum.y, -sum.z});
    }
}

// Normal per corner: flat, or the mean of the faces around the vertex that
// bend less than the facet angle from the first face of their group.
std::vector<Vec3> corner_normals(const Mesh& mesh, bool smooth, float facet) {
    std::vector<Vec3> normal(mesh.corners.size());
    if (!smooth) {
        for (size_t k = 0; k < mesh.corners.size(); ++k) normal[k] = mesh.faces[mesh.face_of_corner[k]].normal;
        return normal;
    }
    const double min_cos =
        game_cos(static_cast<float>(std::clamp(static_cast<double>(facet), 0.0, 180.0) * kPi / 180.0));
    const size_t n = mesh.positions.size();
    std::vector<uint32_t> start(n + 1, 0);
    for (uint32_t v : mesh.corners) ++start[v + 1];
    for (size_t v = 0; v < n; ++v) start[v + 1] += start[v];
    std::vector<uint32_t> around(mesh.corners.size());
    std::vector<uint32_t> fill(start.begin(), start.end() - 1);
    for (size_t k = 0; k < mesh.corners.size(); ++k) around[fill[mesh.corners[k]]++] = static_cast<uint32_t>(k);
    std::vector<int> group_of(mesh.corners.size());
    for (size_t v = 0; v < n; ++v) {
        Vec3 seed[kMaxNormalGroups], sum[kMaxNormalGroups];
        int groups = 0;
        for (uint32_t a = start[v]; a < start[v + 1]; ++a) {
            uint32_t k = around[a];
            Vec3 fn = mesh.faces[mesh.face_of_corner[k]].normal;
            int g = 0;
            while (g < groups && dot(seed[g], fn) <= min_cos) ++g;
            if (is_zero(fn) || g == kMaxNormalGroups) {
                g = -1;
            } else if (g == groups) {
                seed[g] = fn;
                sum[g] = {0, 0, 0};
                ++groups;
            }
            group_of[k] = g;
            if (g >= 0) sum[g] = sum[g] + fn;
        }
        for (uint32_t a = start[v]; a < start[v + 1]; ++a) {
            uint32_t k = around[a];
            normal[k] = group_of[k] < 0 ? mesh.faces[mesh.face_of_corner[k]].normal : unit(sum[group_of[k]]);
        }
    }
    return normal;
}

// ---------------------------------------------------------------------------
// [SECTION] The reader
// ---------------------------------------------------------------------------

class Reader {
  public:
    Reader(const char* data, size_t size, const std::string& base_dir, MqoModel* model, std::string* error)
        : next_(data), end_(data + size), base_dir_(base_dir), model_(model), error_(error) {}
    ~Reader() {
        if (iconv_ != reinterpret_cast<iconv_t>(-1)) iconv_close(iconv_);
    }
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;

    bool read();

  private:
    bool fail(const std::string& why) {
        if (error_) *error_ = "line " + std::to_string(line_number_) + ": " + why;
        return false;
    }

    // The next line without its surrounding blanks; false at the end.
    bool next_line(Text* line) {
        if (next_ == end_) return false;
        const char* newline = static_cast<const char*>(std::memchr(next_, '\n', static_cast<size_t>(end_ - next_)));
        const char* stop = newline ? newline : end_;
        Text t(next_, static_cast<size_t>(stop - next_));
        skip_blanks(t);
        while (!t.empty() && is_blank(t.back())) t.remove_suffix(1);
        next_ = newline ? newline + 1 : end_;
        ++line_number_;
        *line = t;
        return true;
    }

    bool next_filled_line(Text* line) {
        while (next_line(line))
            if (!line->empty()) return true;
        return false;
    }

    const char* take_bytes(size_t n) {
        if (n > static_cast<size_t>(end_ - next_)) return nullptr;
        const char* bytes = next_;
        next_ += n;
        return bytes;
    }

    bool skip_rest_of(Text line);
    bool skip_block();
    bool read_header();
    bool read_materials(Text rest);
    bool read_material(Text line);
    bool read_object(Text rest);
    bool read_vertices(Text rest, ObjectData* object);
    bool read_binary_vertices(Text rest, ObjectData* object);
    bool read_faces(Text rest, ObjectData* object);
    bool read_face(Text line, ObjectData* object);
    bool add_object(const ObjectData& object);
    bool read_count_and_brace(Text rest, long long* count);
    std::string text(Text raw);
    std::string resolve(Text raw);

    const char* next_;  // the first byte not yet read
    const char* end_;
    size_t line_number_ = 0;
    bool utf8_ = false;
    iconv_t iconv_ = reinterpret_cast<iconv_t>(-1);
    std::string base_dir_;
    MqoModel* model_;
    std::string* error_;
    std::map<int, size_t> batch_of_material_;
    size_t triangles_ = 0;
    size_t ear_budget_ = 20000000;  // point tests for concave polygons, some tens of milliseconds
};

// A chunk this loader has no use for: its block or binary payload, if any.
bool Reader::skip_rest_of(Text line) {
    size_t size = 0;
    if (opens_block(line)) return skip_block();
    if (binary_size(line, &size) && !take_bytes(size)) return fail("binary data cut short");
    return true;
}

bool Reader::skip_block() {
    size_t depth = 1;
    Text line;
    while (next_line(&line)) {
        size_t size = 0;
        if (closes_block(line)) {
            if (--depth == 0) return true;
        } else if (opens_block(line)) {
            ++depth;
        } else if (binary_size(line, &size) && !take_bytes(size)) {
            return fail("binary data cut short");
        }
    }
    return fail("a chunk is not closed");
}

bool Reader::read_header() {
    Text line;
    if (!next_line(&line)) return fail("empty file");
    if (line.size() >= 3 && std::memcmp(line.data(), "\xEF\xBB\xBF", 3) == 0) line.remove_prefix(3);
    if (line != "Metasequoia Document") return fail("not a Metasequoia document");
    if (!next_line(&line)) return fail("no format line");
    Text format = line;
    if (!is(take_word(format), "Format") || !is(take_word(format), "Text") || !is(take_word(format), "Ver"))
        return fail("unsupported format \"" + std::string(line.substr(0, 40)) + "\"");
    Text version = take_word(format);
    if (!at_end(format) || (version != "1.0" && version != "1.1" && version != "1.2"))
        return fail("unsupported format \"" + std::string(line.substr(0, 40)) + "\"");
    utf8_ = version == "1.2";
    return true;
}

bool Reader::read() {
    if (!read_header()) return false;
    Text line;
    bool ended = false;
    while (!ended && next_filled_line(&line)) {
        Text rest = line;
        Text word = take_word(rest);
        ended = is(word, "Eof");
        if (is(word, "TrialNoise")) return fail("saved by an unregistered editor (TrialNoise)");
        bool ok = true;
        if (is(word, "Material")) {
            ok = read_materials(rest);
        } else if (is(word, "Object")) {
            ok = read_object(rest);
        } else if (is(word, "CodePage")) {
            Text page = take_word(rest);
            utf8_ = is(page, "utf8") || is(page, "utf-8") || page == "65001";
        } else if (!ended) {
            ok = skip_rest_of(line);
        }
        if (!ok) return false;
    }
    if (!ended) return fail("no Eof: the file is cut short");

    for (const MqoBatch& batch : model_->batches)
        if (batch.material >= static_cast<int>(model_->materials.size()))
            return fail("a face uses material " + std::to_string(batch.material) + " of " +
                        std::to_string(model_->materials.size()));
    std::sort(model_->batches.begin(), model_->batches.end(),
              [](const MqoBatch& a, const MqoBatch& b) { return a.material < b.material; });
    bool first = true;
    for (const MqoBatch& batch : model_->batches) {
        for (const MqoVertex& v : batch.vertices) {
            for (int i = 0; i < 3; ++i) {
                if (first || v.position[i] < model_->bounds_min[i]) model_->bounds_min[i] = v.position[i];
                if (first || v.position[i] > model_->bounds_max[i]) model_->bounds_max[i] = v.position[i];
            }
            first = false;
        }
    }
    return true;
}

bool Reader::read_count_and_brace(Text rest, long long* count) {
    if (!take_int(rest, 0, INT32_MAX, count) || !take_char(rest, '{') || !at_end(rest))
        return fail("expected a count and '{'");
    return true;
}

// ---------------------------------------------------------------------------
// [SECTION] Names and paths
// ---------------------------------------------------------------------------

// Names and paths are UTF-8 in Ver 1.2, otherwise the Shift-JIS (cp932) of
// the Japanese editor. Text that is neither keeps its ASCII and loses the
// rest.
std::string Reader::text(Text raw) {
    if (ascii(raw) || utf8_) return std::string(raw);
    if (iconv_ == reinterpret_cast<iconv_t>(-1)) iconv_ = iconv_open("UTF-8", "CP932");
    if (iconv_ != reinterpret_cast<iconv_t>(-1)) {
        std::string out(raw.size() * 3, '\0');  // cp932 is at most 2 bytes per character, UTF-8 3
        char* in = const_cast<char*>(raw.data());
        size_t in_left = raw.size();
        char* o = out.data();
        size_t out_left = out.size();
        iconv(iconv_, nullptr, nullptr, nullptr, nullptr);
        if (iconv(iconv_, &in, &in_left, &o, &out_left) != static_cast<size_t>(-1) && in_left == 0) {
            out.resize(out.size() - out_left);
            return out;
        }
    }
    if (valid_utf8(raw)) return std::string(raw);
    std::string out(raw);
    for (char& c : out)
        if (static_cast<unsigned char>(c) >= 0x80) c = '?';
    return out;
}

// A texture path from the file: relative to the model's folder unless it
// names a drive or starts at the root; Windows separators become '/'.
std::string Reader::resolve(Text raw) {
    std::string path = text(raw);  // before the separators: a cp932 trail byte can be '\'
    std::replace(path.begin(), path.end(), '\\', '/');
    if (path.empty() || path.find(':') != std::string::npos || path.front() == '/' || base_dir_.empty()) return path;
    return base_dir_ + (base_dir_.back() == '/' ? "" : "/") + path;
}

// ---------------------------------------------------------------------------
// [SECTION] Materials
// ---------------------------------------------------------------------------

bool Reader::read_materials(Text rest) {
    long long count = 0;
    if (!read_count_and_brace(rest, &count)) return false;
    size_t first = model_->materials.size();
    Text line;
    while (next_filled_line(&line)) {
        if (closes_block(line)) {
            if (model_->materials.size() - first != static_cast<size_t>(count))
                return fail("the material count does not match");
            return true;
        }
        if (!read_material(line)) return false;
    }
    return fail("the Material chunk is not closed");
}

bool Reader::read_material(Text line) {
    MqoMaterial material;
    Text name, key, args;
    if (!take_string(line, &name)) return fail("a material has no name");
    material.name = text(name);
    while (!at_end(line)) {
        if (!take_group(line, &key, &args)) return fail("bad material attribute");
        bool ok = true;
        if (is(key, "col")) {
            ok = take_floats(args, material.colour, 3) && (at_end(args) || take_float(args, &material.colour[3]));
        } else if (is(key, "dif")) {
            ok = take_float(args, &material.diffuse);
        } else if (is(key, "amb")) {
            ok = take_float(args, &material.ambient);
        } else if (is(key, "emi")) {
            ok = take_float(args, &material.emissive);
        } else if (is(key, "spc")) {
            ok = take_float(args, &material.specular);
        } else if (is(key, "power")) {
            ok = take_float(args, &material.power);
        } else if (is(key, "dbls")) {
            long long on = 0;
            ok = take_int(args, 0, 1, &on);
            material.double_sided = on != 0;
        } else if (is(key, "tex")) {
            Text path;
            ok = take_string(args, &path);
            material.texture = resolve(path);
        } else {
            continue;  // shading model, maps and projections the game does not draw
        }
        if (!ok || !at_end(args)) return fail("bad material attribute " + std::string(key));
    }
    model_->materials.push_back(std::move(material));
    return true;
}

// ---------------------------------------------------------------------------
// [SECTION] Objects
// ---------------------------------------------------------------------------

bool Reader::read_object(Text rest) {
    Text name;
    if (!take_string(rest, &name) || !take_char(rest, '{') || !at_end(rest)) return fail("bad Object line");
    ObjectData object;
    Text line;
    while (next_filled_line(&line)) {
        if (closes_block(line)) return add_object(object);
        Text args = line;
        Text key = take_word(args);
        long long value = 0;
        bool ok = true;
        if (is(key, "vertex")) {
            ok = read_vertices(args, &object);
        } else if (is(key, "BVertex")) {
            ok = read_binary_vertices(args, &object);
        } else if (is(key, "face")) {
            ok = read_faces(args, &object);
        } else if (is(key, "visible")) {
            ok = take_int(args, INT32_MIN, INT32_MAX, &value) || fail("bad visible");
            object.visible = value != 0;
        } else if (is(key, "shading")) {
            ok = take_int(args, INT32_MIN, INT32_MAX, &value) || fail("bad shading");
            object.smooth = value != 0;
        } else if (is(key, "facet")) {
            ok = take_float(args, &object.facet) || fail("bad facet");
        } else if (is(key, "mirror")) {
            ok = take_int(args, INT32_MIN, INT32_MAX, &object.mirror) || fail("bad mirror");
        } else if (is(key, "mirror_axis")) {
            ok = take_int(args, INT32_MIN, INT32_MAX, &object.mirror_axis) || fail("bad mirror_axis");
        } else {
            // Editor state, vertexattr, subdivision, lathe, and the object's
            // local axes (scale, rotation, translation): the editor keeps
            // vertices in world coordinates and those axes only for editing;
            // in sample files an object with translation 0 1 0 already lies
            // exactly where its untransformed source does.
            ok = skip_rest_of(line);
        }
        if (!ok) return false;
    }
    return fail("the Object chunk is not closed");
}

bool Reader::read_vertices(Text rest, ObjectData* object) {
    long long count = 0;
    if (!read_count_and_brace(rest, &count)) return false;
    object->positions.clear();
    Text line;
    while (next_filled_line(&line)) {
        if (closes_block(line)) {
            if (object->positions.size() != static_cast<size_t>(count)) return fail("the vertex count does not match");
            return true;
        }
        float v[3];
        if (!take_floats(line, v, 3) || !at_end(line)) return fail("bad vertex");
        object->positions.push_back({v[0], v[1], v[2]});
    }
    return fail("the vertex chunk is not closed");
}

// BVertex N { Vector N [N*12] <little-endian floats> }
bool Reader::read_binary_vertices(Text rest, ObjectData* object) {
    long long count = 0;
    if (!read_count_and_brace(rest, &count)) return false;
    object->positions.clear();
    bool have_vector = false;
    Text line;
    while (next_filled_line(&line)) {
        if (closes_block(line)) {
            if (!have_vector) return fail("BVertex without Vector");
            return true;
        }
        Text args = line;
        if (!is(take_word(args), "Vector")) {
            if (!skip_rest_of(line)) return false;
            continue;
        }
        long long n = 0;
        size_t size = 0;
        if (have_vector || !take_int(args, 0, INT32_MAX, &n) || n != count || !binary_size(line, &size) ||
            size / 12 != static_cast<size_t>(n) || size % 12 != 0)
            return fail("bad BVertex Vector");
        const char* bytes = take_bytes(size);
        if (!bytes) return fail("BVertex data cut short");
        have_vector = true;
        for (size_t i = 0; i < size; i += 12) {
            float v[3];
            for (size_t k = 0; k < 3; ++k) {
                const unsigned char* b = reinterpret_cast<const unsigned char*>(bytes + i + 4 * k);
                uint32_t bits = b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<uint32_t>(b[3]) << 24);
                std::memcpy(&v[k], &bits, 4);
                if (!std::isfinite(v[k])) return fail("BVertex coordinate is not a number");
            }
            object->positions.push_back({v[0], v[1], v[2]});
        }
    }
    return fail("the BVertex chunk is not closed");
}

bool Reader::read_faces(Text rest, ObjectData* object) {
    long long count = 0;
    if (!read_count_and_brace(rest, &count)) return false;
    long long read = 0;
    Text line;
    while (next_filled_line(&line)) {
        if (closes_block(line)) {
            if (read != count) return fail("the face count does not match");
            return true;
        }
        if (!read_face(line, object)) return false;
        ++read;
    }
    return fail("the face chunk is not closed");
}

// k V(i...) M(m) UV(u v ...) and attributes the game has no use for
// (COL vertex colours, CRS creases, UID).
bool Reader::read_face(Text line, ObjectData* object) {
    long long k = 0;
    if (!take_int(line, 1, INT32_MAX, &k)) return fail("bad face");
    size_t first = object->corners.size();
    bool have_v = false, have_uv = false;
    int material = -1;
    Text key, args;
    while (!at_end(line)) {
        if (!take_group(line, &key, &args)) return fail("bad face attribute");
        if (is(key, "V")) {
            if (have_v) return fail("two V() in a face");
            have_v = true;
            long long index = 0;
            while (!at_end(args)) {
                if (!take_int(args, 0, INT32_MAX, &index)) return fail("bad vertex index");
                object->corners.push_back(static_cast<uint32_t>(index));
                object->max_index = std::max(object->max_index, static_cast<uint32_t>(index));
            }
            if (object->corners.size() - first != static_cast<size_t>(k))
                return fail("V() does not hold " + std::to_string(k) + " indices");
        } else if (is(key, "M")) {
            long long m = 0;
            if (!take_int(args, -1, INT32_MAX, &m) || !at_end(args)) return fail("bad M()");
            material = static_cast<int>(m);
        } else if (is(key, "UV")) {
            if (have_uv) return fail("two UV() in a face");
            have_uv = true;
            size_t uv_first = object->uvs.size();
            float uv = 0;
            while (!at_end(args)) {
                if (!take_float(args, &uv)) return fail("bad UV");
                object->uvs.push_back(uv);
            }
            if (object->uvs.size() - uv_first != static_cast<size_t>(2 * k))
                return fail("UV() does not hold " + std::to_string(k) + " pairs");
        }
    }
    if (!have_v) return fail("a face without V()");
    if (!have_uv) object->uvs.resize(object->uvs.size() + 2 * static_cast<size_t>(k), 0.0f);
    if (k < 3) {  // a point or an edge: nothing to draw
        object->corners.resize(first);
        object->uvs.resize(first * 2);
        return true;
    }
    object->polygons.push_back({static_cast<uint32_t>(first), static_cast<uint32_t>(k), material});
    return true;
}

// ---------------------------------------------------------------------------
// [SECTION] Triangles per material
// ---------------------------------------------------------------------------

bool Reader::add_object(const ObjectData& o) {
    if (!o.polygons.empty() && o.max_index >= o.positions.size())
        return fail("a face uses vertex " + std::to_string(o.max_index) + " of " + std::to_string(o.positions.size()));
    if (!o.visible || o.polygons.empty()) return true;

    int axes = o.mirror != 0 ? static_cast<int>(o.mirror_axis & 7) : 0;
    if (o.mirror != 0 && axes == 0) axes = 1;
    size_t polygon_triangles = 0;
    for (const Polygon& poly : o.polygons) polygon_triangles += poly.count - 2;
    const size_t copies = size_t{1} << ((axes & 1) + (axes >> 1 & 1) + (axes >> 2 & 1));
    triangles_ += polygon_triangles * copies;
    if (triangles_ > kMaxTriangles) return fail("too many triangles");

    // Mirrors map planes to planes, so one split serves all copies.
    std::vector<uint32_t> split;
    split.reserve(3 * polygon_triangles);
    for (const Polygon& poly : o.polygons)
        triangulate(o.positions, &o.corners[poly.first], poly.count, &ear_budget_, &split);

    Mesh mesh = mirrored(o, axes);
    face_normals(&mesh);
    std::vector<Vec3> normals = corner_normals(mesh, o.smooth, o.facet);

    // Each triangle turned to face the front; repeated indices give slivers
    // that are dropped.
    std::vector<size_t> batch_of_polygon(o.polygons.size());
    for (size_t p = 0; p < o.polygons.size(); ++p) {
        auto found = batch_of_material_.find(o.polygons[p].material);
        if (found == batch_of_material_.end()) {
            found = batch_of_material_.emplace(o.polygons[p].material, model_->batches.size()).first;
            model_->batches.push_back(MqoBatch{});
            model_->batches.back().material = o.polygons[p].material;
        }
        batch_of_polygon[p] = found->second;
    }
    std::vector<size_t> room(model_->batches.size(), 0);
    for (size_t p = 0; p < o.polygons.size(); ++p) room[batch_of_polygon[p]] += 3 * copies * (o.polygons[p].count - 2);
    for (size_t b = 0; b < room.size(); ++b) {
        std::vector<MqoVertex>& out = model_->batches[b].vertices;
        if (out.size() + room[b] > out.capacity()) out.reserve(std::max(out.size() + room[b], 2 * out.capacity()));
    }
    size_t split_first = 0;
    for (size_t f = 0; f < mesh.faces.size(); ++f) {
        const Mesh::Face& face = mesh.faces[f];
        const Polygon& poly = *face.source;
        if (f % o.polygons.size() == 0) split_first = 0;
        std::vector<MqoVertex>& out = model_->batches[batch_of_polygon[f % o.polygons.size()]].vertices;
        for (size_t t = split_first; t < split_first + 3 * size_t{poly.count - 2}; t += 3) {
            uint32_t tri[3] = {split[t], split[t + 1], split[t + 2]};
            if (!face.front_is_file_order) std::swap(tri[1], tri[2]);
            uint32_t v0 = mesh.corners[face.first + tri[0]], v1 = mesh.corners[face.first + tri[1]],
                     v2 = mesh.corners[face.first + tri[2]];
            if (v0 == v1 || v1 == v2 || v0 == v2) continue;
            Vec3 flat = unit(cross(mesh.positions[v1] - mesh.positions[v0], mesh.positions[v2] - mesh.positions[v0]));
            if (is_zero(flat)) flat = {0, 1, 0};
            for (uint32_t c : tri) {
                const uint32_t k = face.first + c;
                const Vec3 p = mesh.positions[mesh.corners[k]];
                const Vec3 n = is_zero(normals[k]) ? flat : normals[k];
                MqoVertex mv;
                mv.position[0] = static_cast<float>(p.x);
                mv.position[1] = static_cast<float>(p.y);
                mv.position[2] = static_cast<float>(p.z);
                mv.normal[0] = static_cast<float>(n.x);
                mv.normal[1] = static_cast<float>(n.y);
                mv.normal[2] = static_cast<float>(n.z);
                mv.uv[0] = o.uvs[2 * size_t{poly.first + c}];
                mv.uv[1] = o.uvs[2 * size_t{poly.first + c} + 1];
                out.push_back(mv);
            }
        }
        split_first += 3 * size_t{poly.count - 2};
    }
    return true;
}

}  // namespace

// ---------------------------------------------------------------------------
// [SECTION] Parsing and loading
// ---------------------------------------------------------------------------

bool parse_mqo(const char* data, size_t size, const std::string& base_dir, MqoModel* model, std::string* error) {
    *model = MqoModel{};
    Reader reader(data, size, base_dir, model, error);
    if (reader.read()) return true;
    *model = MqoModel{};
    return false;
}

bool load_mqo(const std::string& path, MqoModel* model, std::string* error) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        if (error) *error = "cannot open " + path;
        return false;
    }
    std::string data;
    file.seekg(0, std::ios::end);
    std::streamoff size = file.tellg();
    file.seekg(0, std::ios::beg);
    if (size >= 0) {
        data.resize(static_cast<size_t>(size));
        file.read(data.data(), size);
    }
    if (size < 0 || !file) {
        if (error) *error = "cannot read " + path;
        return false;
    }
    size_t slash = path.rfind('/');
    std::string base_dir = slash == std::string::npos ? "" : path.substr(0, slash == 0 ? 1 : slash);
    if (!parse_mqo(data.data(), data.size(), base_dir, model, error)) {
        if (error) *error = path + ": " + *error;
        return false;
    }
    return true;
}
