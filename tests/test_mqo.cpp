// SPDX-License-Identifier: GPL-3.0-or-later
// The Metasequoia loader: small models written here, the real files of the
// compatibility set, and damaged or hostile input.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/mqo.h"

namespace {

namespace fs = std::filesystem;

// Model files made elsewhere with other tools (their origin and licences in
// SOURCES.md beside them).
const char* const kSamples = BRASSHOLD_SOURCE_DIR "/tests/data/mqo-samples";

// Wraps the given chunks in the two header lines and the closing Eof. The chunks must end in a
// line feed of their own, since Eof is appended straight after them. The version goes into the
// format line.
std::string document(const std::string& chunks, const char* version = "1.1") {
    return std::string("Metasequoia Document\nFormat Text Ver ") + version + "\n" + chunks + "Eof\n";
}

// Builds one object chunk. Both counts in the headers come from the list sizes, so they match the
// lines that follow; a test that needs a wrong count writes its chunk by hand. Each face string
// brings its own corner count, as in "3 V(0 1 2)".
std::string object(const std::vector<std::string>& vertices, const std::vector<std::string>& faces,
                   const std::string& fields = "") {
    // The fields stand before the vertices. Without any, a blank line is left here, which the
    // loader has to pass over.
    std::string s = "Object \"o\" {\n" + fields + "\nvertex " + std::to_string(vertices.size()) + " {\n";
    for (const std::string& v : vertices) s += "\t" + v + "\n";
    s += "}\nface " + std::to_string(faces.size()) + " {\n";
    for (const std::string& f : faces) s += "\t" + f + "\n";
    return s + "}\n}\n";
}

// An axis-aligned box with its faces listed the way the editor writes them;
// `open` names faces to leave out: "-x" "+x" "-y" "+y" "-z" "+z".
std::string box(float x0, float x1, float y0, float y1, float z0, float z1, const std::string& fields = "",
                const std::string& open = "") {
    // The stream's default of six significant digits is exact for the small whole coordinates the
    // tests pass in.
    auto p = [](float x, float y, float z) {
        std::ostringstream s;
        s << x << " " << y << " " << z;
        return s.str();
    };
    // Corners come in pairs going round the box: an even index is at y1 and the odd one after it
    // directly below at y0.
    std::vector<std::string> v = {p(x0, y1, z1), p(x0, y0, z1), p(x1, y1, z1), p(x1, y0, z1),
                                  p(x1, y1, z0), p(x1, y0, z0), p(x0, y1, z0), p(x0, y0, z0)};
    // Each side is listed clockwise as seen from outside. For "+z" the corners 0 2 3 1 run top
    // left, top right, bottom right, bottom left.
    const char* sides[6][2] = {{"+z", "4 V(0 2 3 1)"}, {"+x", "4 V(2 4 5 3)"}, {"-z", "4 V(4 6 7 5)"},
                               {"-x", "4 V(6 0 1 7)"}, {"+y", "4 V(6 4 2 0)"}, {"-y", "4 V(1 3 5 7)"}};
    std::vector<std::string> faces;
    // The names are searched for as text, so an `open` of "-x-y" drops both those sides and an
    // empty one drops none. All eight vertices stay, which keeps the indices of the remaining
    // faces right.
    for (auto& side : sides)
        if (open.find(side[0]) == std::string::npos) faces.push_back(side[1]);
    return object(v, faces, fields);
}

// Loads text that is expected to be valid. A failure is recorded together with the loader's
// message, but the model is still returned: the ASSERT macros cannot be used in a function that
// returns a value.
MqoModel parse(const std::string& text, const std::string& base_dir = "") {
    MqoModel model;
    std::string error;
    EXPECT_TRUE(parse_mqo(text.data(), text.size(), base_dir, &model, &error)) << error;
    return model;
}

// The data in a buffer of exactly its size, so that a read past it trips the
// address sanitizer.
bool parses(const char* data, size_t size, std::string* error) {
    // Nothing terminates the copy, so code that treats it as a C string runs off its end. Empty
    // input still gets a one-byte buffer but is passed with size 0.
    std::unique_ptr<char[]> exact(new char[size > 0 ? size : 1]);
    if (size > 0) std::memcpy(exact.get(), data, size);
    MqoModel model;
    return parse_mqo(exact.get(), size, "", &model, error);
}

// A literal with its NUL bytes.
template <size_t N>
std::string bytes(const char (&literal)[N]) {
    // N counts the terminating NUL, which is dropped here. Giving the length matters: built from
    // the pointer alone, the string would stop at the first NUL inside the literal.
    return std::string(literal, N - 1);
}

// Expects text with bare line feeds: a carriage return already there is copied as it is, so "\r\n"
// would come out as "\r\r\n".
std::string with_crlf(const std::string& text) {
    std::string out;
    for (char c : text) out += c == '\n' ? std::string("\r\n") : std::string(1, c);
    return out;
}

std::string read_file(const fs::path& path) {
    // Binary mode keeps carriage returns and byte offsets as they are on disk. A file that cannot
    // be opened gives an empty string, which the caller has to notice.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Doubles keep the rounding of the tests' own sums small beside tolerances such as the 1e-6 on an
// area.
struct V3 {
    double x, y, z;
};
V3 pos(const MqoVertex& v) { return {v.position[0], v.position[1], v.position[2]}; }
V3 nrm(const MqoVertex& v) { return {v.normal[0], v.normal[1], v.normal[2]}; }
V3 sub(V3 a, V3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
// Right-handed: (0, 0, 1) cross (1, 0, 0) is (0, 1, 0). The edges of a triangle that runs
// counter-clockwise to the viewer therefore give a vector towards the viewer.
V3 cross(V3 a, V3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
double dot(V3 a, V3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// The division drops leftover vertices silently; expect_well_formed is what checks that each batch
// holds whole triangles.
size_t triangles(const MqoModel& m) {
    size_t n = 0;
    for (const MqoBatch& b : m.batches) n += b.vertices.size() / 3;
    return n;
}

// Adds up the signed tetrahedra between the origin and each triangle. On a closed surface the
// parts outside cancel, so the sum is the enclosed volume, positive when the fronts face out and
// negative when they face in. On an open surface the result depends on where the origin lies.
double signed_volume(const MqoModel& m) {
    double v = 0;
    for (const MqoBatch& b : m.batches)
        for (size_t i = 0; i + 2 < b.vertices.size(); i += 3)
            v += dot(pos(b.vertices[i]), cross(pos(b.vertices[i + 1]), pos(b.vertices[i + 2]))) / 6;
    return v;
}

// What every loaded model must satisfy: whole triangles, finite unit
// normals on the front side of their triangle, bounds around everything.
void expect_well_formed(const MqoModel& m) {
    for (const MqoBatch& b : m.batches) {
        // Has to be an ASSERT: the loop below reads three vertices at a time and would run past
        // the end of a batch with a remainder.
        ASSERT_EQ(b.vertices.size() % 3, 0u);
        // A batch may exist only if it has triangles, which is why a model with nothing but hidden
        // objects must have no batches.
        EXPECT_FALSE(b.vertices.empty());
        for (size_t i = 0; i < b.vertices.size(); i += 3) {
            // Left unnormalised because just its sign against the normals is used. A triangle
            // without area gives a zero vector here and so fails the check on the normals too.
            V3 front =
                cross(sub(pos(b.vertices[i + 1]), pos(b.vertices[i])), sub(pos(b.vertices[i + 2]), pos(b.vertices[i])));
            for (size_t k = i; k < i + 3; ++k) {
                const MqoVertex& v = b.vertices[k];
                // This is the squared length. A NaN in the normal fails it as well, since no
                // comparison with NaN holds.
                EXPECT_NEAR(dot(nrm(v), nrm(v)), 1.0, 1e-4);
                // Above zero rather than near one, because a smoothed normal may lean away from
                // its own triangle, though by less than a right angle.
                EXPECT_GT(dot(nrm(v), front), 0) << "triangle " << i / 3 << " of material " << b.material;
                for (int a = 0; a < 3; ++a) {
                    // Checks that the bounds contain the vertices, not that they fit tightly; the
                    // mirror test compares them with exact values.
                    EXPECT_LE(m.bounds_min[a], v.position[a]);
                    EXPECT_GE(m.bounds_max[a], v.position[a]);
                }
            }
        }
    }
}

// Joins the batches in their order. Batch borders and materials are lost, so a comparison made
// through this function does not see them.
std::vector<MqoVertex> all_vertices(const MqoModel& m) {
    std::vector<MqoVertex> out;
    for (const MqoBatch& b : m.batches) out.insert(out.end(), b.vertices.begin(), b.vertices.end());
    return out;
}

bool same_vertices(const MqoModel& a, const MqoModel& b) {
    // The comparison is by bytes, so order, normals and UVs must agree exactly, and 0 and -0 count
    // as different. Empty models are equal without calling memcmp, as the data pointer of an empty
    // vector may be null.
    std::vector<MqoVertex> va = all_vertices(a), vb = all_vertices(b);
    return va.size() == vb.size() &&
           (va.empty() || std::memcmp(va.data(), vb.data(), va.size() * sizeof(MqoVertex)) == 0);
}

// A flat convex polygon on y = 0 as one face.
std::string regular_polygon(int corners) {
    std::vector<std::string> ring;
    std::string face = std::to_string(corners) + " V(";
    for (int i = 0; i < corners; ++i) {
        // The negative step turns from +x towards -z, opposite to kTriangle, so the front of this
        // face points down. The checks it is used for hold for either side.
        double angle = -2 * M_PI * i / corners;
        // std::to_string writes six decimals. Neighbouring corners of the 66-gon are about 0.095
        // apart, so they stay distinct and the ring stays convex.
        ring.push_back(std::to_string(std::cos(angle)) + " 0 " + std::to_string(std::sin(angle)));
        face += std::to_string(i) + (i + 1 < corners ? " " : ")");
    }
    return object(ring, {face});
}

// Both shapes lie on y = 0 and run clockwise seen from above, so their loaded normals point to +y.
const std::vector<std::string> kTriangle = {"0 0 0", "1 0 0", "0 0 1"};
const std::vector<std::string> kSquare = {"0 0 0", "1 0 0", "1 0 1", "0 0 1"};

TEST(Mqo, SmallModelsGiveTheirTriangles) {
    struct Case {
        const char* name;
        std::string text;
        size_t triangles;
        size_t batches;
    };
    // Lies off the planes x = 0 and y = 0, so its copies across them are separate triangles. Each
    // mirrored axis doubles the count: axis 1 gives 2, axis 3 gives 4 and axis 7 gives 8.
    const std::vector<std::string> off_plane = {"1 1 0", "2 1 0", "1 1 1"};
    // A face of n distinct corners gives n - 2 triangles, so the 66-gon gives 64. A repeated
    // corner adds none, and faces of one or two corners give nothing. In the case with materials
    // per face, the face without M gets a batch of its own beside those of materials 0 and 1,
    // hence three.
    const Case cases[] = {
        {"triangle", document(object(kTriangle, {"3 V(0 1 2)"})), 1, 1},
        {"quad", document(object(kSquare, {"4 V(0 1 2 3)"})), 2, 1},
        {"pentagon", document(object({"0 0 0", "1 0 0", "1.5 0 1", "0.5 0 2", "-0.5 0 1"}, {"5 V(0 1 2 3 4)"})), 3, 1},
        {"66-gon", document(regular_polygon(66)), 64, 1},
        {"repeated index", document(object(kSquare, {"5 V(0 1 2 3 3)"})), 2, 1},
        {"edges and a point", document(object(kTriangle, {"2 V(0 1)", "1 V(2)", "3 V(0 1 2)"})), 1, 1},
        {"hidden object", document(object(kTriangle, {"3 V(0 1 2)"}, "visible 0")), 0, 0},
        {"hidden beside shown",
         document(object(kTriangle, {"3 V(0 1 2)"}, "visible 0") + object(kTriangle, {"3 V(0 1 2)"}, "visible 15")), 1,
         1},
        {"mirror without axis is X", document(object(off_plane, {"3 V(0 1 2)"}, "mirror 1")), 2, 1},
        {"mirror X", document(object(off_plane, {"3 V(0 1 2)"}, "mirror 1\nmirror_axis 1")), 2, 1},
        {"mirror X|Y", document(object(off_plane, {"3 V(0 1 2)"}, "mirror 1\nmirror_axis 3")), 4, 1},
        {"mirror X|Y|Z", document(object(off_plane, {"3 V(0 1 2)"}, "mirror 2\nmirror_axis 7")), 8, 1},
        {"materials per face",
         document("Material 2 {\n\"a\"\n\"b\"\n}\n" +
                  object(kSquare, {"3 V(0 1 2) M(1)", "3 V(0 2 3) M(0)", "3 V(0 1 3)"})),
         3, 3},
        {"no objects", document("Scene {\n\tamb 0.25 0.25 0.25\n\tdirlights 1 {\n\t\tlight {\n\t\t}\n\t}\n}\n"), 0, 0},
        {"skipped chunks",
         document("Thumbnail 2 1 24 rgb raw {\n\tFFFFFF000000\n}\nIncludeXml \"x.mqx\"\n"
                  "BackImage {\n\tpers \"b.jpg\" 0 0 1 1\n}\nMaterialEx2 1 {\n\tmaterial 0 {\n"
                  "\t\tshadertype \"hlsl\"\n\t}\n}\nBlob [4]\n}{\n\n" +
                  object(kTriangle, {"3 V(0 1 2) COL(1 2 3) CRS(0 0 0) UID(7)"},
                         "uid 1\nlathe 0\nvertexattr {\n\tuid {\n\t\t1\n\t}\n}")),
         1, 1},
        {"tiny numbers are zero", document(object({"0 0 0", "1 1e-50 0", "0 -1e-60 1"}, {"3 V(0 1 2)"})), 1, 1},
        {"names in any case",
         "Metasequoia Document\nFormat Text Ver 1.0\nOBJECT \"o\" {\nVERTEX 3 {\n0 0 0\n1 0 0\n"
         "0 0 1\n}\nFace 1 {\n3 v(0 1 2)\n}\n}\neof\n",
         1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MqoModel lf = parse(c.text);
        EXPECT_EQ(triangles(lf), c.triangles);
        EXPECT_EQ(lf.batches.size(), c.batches);
        expect_well_formed(lf);
        // The Blob case stays valid in both forms. The four bytes after its header line are "}{"
        // and two line feeds with LF, but "}{", a carriage return and a line feed with CRLF, which
        // leaves an empty line before the object.
        EXPECT_TRUE(same_vertices(lf, parse(with_crlf(c.text)))) << "CRLF and LF differ";
    }
}

TEST(Mqo, PolygonsAreReversedAndFannedFromTheirFirstCorner) {
    // Clockwise seen from +Y in the file: the front is up.
    MqoModel tri = parse(document(object(kTriangle, {"3 V(0 1 2)"}, "shading 0")));
    ASSERT_EQ(triangles(tri), 1u);
    const std::vector<MqoVertex>& t = tri.batches[0].vertices;
    EXPECT_EQ(t[0].position[0], 0);  // corner 0, then 2, then 1
    EXPECT_EQ(t[1].position[2], 1);
    EXPECT_EQ(t[2].position[0], 1);
    for (const MqoVertex& v : t) EXPECT_NEAR(v.normal[1], 1.0f, 1e-6);

    // (0, 1, 2) and (0, 2, 3) of the file, each turned round.
    MqoModel quad = parse(document(object(kSquare, {"4 V(0 1 2 3)"})));
    const std::vector<MqoVertex>& q = quad.batches[0].vertices;
    ASSERT_EQ(q.size(), 6u);
    // In corners of the file this is 0 2 1 and then 0 3 2: each triangle keeps corner 0 first and
    // swaps the other two. Zeros and ones are exact in a float, so no tolerance is needed.
    const float expected[6][3] = {{0, 0, 0}, {1, 0, 1}, {1, 0, 0}, {0, 0, 0}, {0, 0, 1}, {1, 0, 1}};
    for (int i = 0; i < 6; ++i)
        for (int a = 0; a < 3; ++a) EXPECT_EQ(q[i].position[a], expected[i][a]) << i;
}

TEST(Mqo, ConcavePolygonsAreCutWithoutFolding) {
    // An L of area 3 whose first corner cannot see the far inner corner: a
    // fan from it would cover the missing square and fold back.
    const std::vector<std::string> l_shape = {"2 0 0", "2 0 1", "1 0 1", "1 0 2", "0 0 2", "0 0 0"};
    // The second face lists the same ring backwards, so its front points down and its first corner
    // is a different one. Six corners must give four triangles either way.
    for (const char* face : {"6 V(0 1 2 3 4 5)", "6 V(5 4 3 2 1 0)"}) {
        SCOPED_TRACE(face);
        MqoModel m = parse(document(object(l_shape, {face})));
        ASSERT_EQ(triangles(m), 4u);
        expect_well_formed(m);
        // Areas are added without sign so that a fold shows. A fan from the first corner of the
        // first ring would give 0.5 + 0.5 + 1 + 2 = 4, its second triangle turned over, where the
        // shape has 3.
        double area = 0;
        const std::vector<MqoVertex>& t = m.batches[0].vertices;
        for (size_t i = 0; i < t.size(); i += 3) {
            V3 c = cross(sub(pos(t[i + 1]), pos(t[i])), sub(pos(t[i + 2]), pos(t[i])));
            area += std::sqrt(dot(c, c)) / 2;
        }
        EXPECT_NEAR(area, 3.0, 1e-6);
    }
}

TEST(Mqo, UVsStayWithTheirCorners) {
    MqoModel m = parse(document(object(kSquare, {"4 V(0 1 2 3) UV(0 0 1 0 1 1 0.25 1)"})));
    for (const MqoVertex& v : m.batches[0].vertices) {
        // The expected UV is worked out from the position, because the loader changes the order of
        // the corners. Corner 3 has u = 0.25 although its x is 0, so a UV attached to the wrong
        // corner cannot pass unnoticed.
        float u = v.position[0] == 0 ? (v.position[2] == 0 ? 0.0f : 0.25f) : 1.0f;
        float w = v.position[2];
        EXPECT_EQ(v.uv[0], u);
        EXPECT_EQ(v.uv[1], w);
    }
    MqoModel without = parse(document(object(kTriangle, {"3 V(0 1 2)"})));
    for (const MqoVertex& v : without.batches[0].vertices) {
        EXPECT_EQ(v.uv[0], 0);
        EXPECT_EQ(v.uv[1], 0);
    }
}

TEST(Mqo, MirrorsCloseAnOpenBoxOutwards) {
    struct Case {
        const char* fields;
        std::string open;
        float x0, y0, z0;
    };
    // A side left open lies on a mirror plane at 0, and the box reaches down to -1 along the axes
    // that are not mirrored. Each case must therefore complete the same cube from -1 to 1: with
    // axis 3 a part of 1 x 1 x 2 appears four times, giving 8.
    const Case cases[] = {
        {"mirror 1\nmirror_axis 1", "-x", 0, -1, -1},
        {"mirror 2\nmirror_axis 1", "-x", 0, -1, -1},
        {"mirror 1\nmirror_axis 3", "-x-y", 0, 0, -1},
        {"mirror 1\nmirror_axis 7", "-x-y-z", 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fields);
        MqoModel m = parse(document(box(c.x0, 1, c.y0, 1, c.z0, 1, c.fields, c.open)));
        // A reflection reverses the winding, so the copies have to be turned round again.
        // Otherwise the two halves of the first case would count as 4 and -4 and cancel out.
        EXPECT_NEAR(signed_volume(m), 8.0, 1e-4);
        expect_well_formed(m);
        for (int a = 0; a < 3; ++a) {
            EXPECT_EQ(m.bounds_min[a], -1);
            EXPECT_EQ(m.bounds_max[a], 1);
        }
    }
}

TEST(Mqo, ConnectedMirrorSmoothsAcrossThePlane) {
    // A roof ridge on x = 0: each half leans 11 degrees away from the plane.
    const std::vector<std::string> half = {"0 0 0", "0 0 1", "1 -0.2 1", "1 -0.2 0"};
    for (int connected = 0; connected <= 1; ++connected) {
        SCOPED_TRACE(connected ? "connected" : "separate");
        // No mirror_axis is given, so the copy is made across x = 0 by default.
        MqoModel m = parse(document(object(half, {"4 V(0 3 2 1)"}, connected ? "mirror 2" : "mirror 1")));
        ASSERT_EQ(triangles(m), 4u);
        expect_well_formed(m);
        for (const MqoVertex& v : m.batches[0].vertices) {
            if (v.position[0] == 0) {
                // Comparing the two truth values checks both modes at once: connected, the
                // opposite x parts at the ridge average out to zero; separate, each half keeps its
                // own lean.
                EXPECT_EQ(std::fabs(v.normal[0]) < 1e-6, connected == 1);
            }
        }
    }
}

TEST(Mqo, SmoothingFollowsTheFacetAngle) {
    struct Case {
        const char* fields;
        bool smooth;
    };
    // Neighbouring sides of a box meet at 90 degrees, so 89 and 91 lie just either side of the
    // limit. Without a facet field the edges must stay sharp, and shading 0 overrules even a facet
    // that is wide enough.
    const Case cases[] = {{"", false}, {"facet 89", false}, {"facet 91", true}, {"shading 0\nfacet 91", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fields);
        MqoModel m = parse(document(box(-1, 1, -1, 1, -1, 1, c.fields)));
        expect_well_formed(m);
        for (const MqoVertex& v : m.batches[0].vertices)
            for (float n : v.normal) {
                // A smoothed corner averages three perpendicular sides, which gives each component
                // the size 1 / sqrt(3), about 0.577. A flat normal lies along one axis, so its
                // components are 0, 1 or -1.
                if (c.smooth) EXPECT_NEAR(std::fabs(n), 1 / std::sqrt(3.0f), 1e-5);
                else EXPECT_TRUE(n == 0 || std::fabs(n) == 1) << n;
            }
    }
}

TEST(Mqo, MaterialsKeepColoursAndResolveTexturePaths) {
    // The first material mixes the values checked below with attributes that merely have to be
    // read past. The others cover the forms of a texture path: relative ones are joined to the
    // base folder, those starting with a slash or a drive letter are not, and backslash separators
    // become slashes.
    const std::string text = document(
        "Material 5 {\n"
        "\t\"a\" shader(3) vcol(1) dbls(1) col(0.1 0.2 0.3 0.4) dif(0.5) amb(0.25) emi(0.125) spc(0.75) power(20) "
        "reflect(0.2) refract(1.3) tex(\"tex\\wood.png\") aplane(\"a.png\") bump(\"b.png\") proj_type(1) "
        "proj_pos(0 0 0) proj_scale(1 1 1) proj_angle(0 0 0)\n"
        "\t\"\x96\xd8\" tex(\"\x83\x5C.png\")\n"
        "\t\"c\" tex(\"/abs/c.png\")\n"
        "\t\"d\" tex(\"C:\\img\\d.png\")\n"
        "\t\"e\"\n"
        "}\n" +
        object(kTriangle, {"3 V(0 1 2) M(4)"}));
    MqoModel m = parse(text, "models");
    ASSERT_EQ(m.materials.size(), 5u);
    const MqoMaterial& a = m.materials[0];
    EXPECT_EQ(a.name, "a");
    const float colour[4] = {0.1f, 0.2f, 0.3f, 0.4f};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(a.colour[i], colour[i]);
    EXPECT_EQ(a.diffuse, 0.5f);
    EXPECT_EQ(a.ambient, 0.25f);
    EXPECT_EQ(a.emissive, 0.125f);
    EXPECT_EQ(a.specular, 0.75f);
    EXPECT_EQ(a.power, 20.0f);
    EXPECT_TRUE(a.double_sided);
    EXPECT_EQ(a.texture, "models/tex/wood.png");
    // Shift-JIS: 木, and ソ whose second byte is a backslash.
    EXPECT_EQ(m.materials[1].name, "\xE6\x9C\xA8");
    EXPECT_EQ(m.materials[1].texture, "models/\xE3\x82\xBD.png");
    EXPECT_EQ(m.materials[2].texture, "/abs/c.png");
    EXPECT_EQ(m.materials[3].texture, "C:/img/d.png");
    const MqoMaterial& e = m.materials[4];
    // Comparing with a default-constructed material keeps this check right if the defaults change.
    const MqoMaterial defaults;
    EXPECT_EQ(e.texture, "");
    EXPECT_FALSE(e.double_sided);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(e.colour[i], defaults.colour[i]);
    EXPECT_EQ(e.diffuse, defaults.diffuse);
    EXPECT_EQ(e.power, defaults.power);
    ASSERT_EQ(m.batches.size(), 1u);
    EXPECT_EQ(m.batches[0].material, 4);

    // Version 1.2 text is expected to be read as UTF-8, where the 1.1 file above was read as
    // Shift-JIS. The base folder ends in a slash here, and no second one may be added.
    MqoModel utf8 = parse(document("Material 1 {\n\"\xE6\x9C\xA8\" tex(\"\xE6\x9C\xA8.png\")\n}\n", "1.2"), "m/");
    EXPECT_EQ(utf8.materials[0].name, "\xE6\x9C\xA8");
    EXPECT_EQ(utf8.materials[0].texture, "m/\xE6\x9C\xA8.png");
}

TEST(Mqo, BinaryVerticesMatchTextOnes) {
    // Little-endian floats; the second coordinate's bytes read "\n}\n}".
    const float coords[3][3] = {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}};
    float odd;
    const unsigned char bytes[4] = {'\n', '}', '\n', '}'};
    std::memcpy(&odd, bytes, 4);
    std::string binary, text;
    for (const auto& c : coords) {
        // The y of each row of coords is 0, so the sum is `odd` itself, bit for bit: a huge but
        // finite number. A reader that looked for the closing brace inside the binary data would
        // stop in the middle of it.
        float v[3] = {c[0], c[1] + odd, c[2]};
        for (float f : v) {
            unsigned char b[4];
            std::memcpy(b, &f, 4);
            binary.append(reinterpret_cast<const char*>(b), 4);
        }
        std::ostringstream line;
        // Nine significant digits are enough to restore a float exactly, which the byte-wise
        // comparison of the two models relies on.
        line.precision(9);
        line << v[0] << " " << v[1] << " " << v[2];
        text += "\t" + line.str() + "\n";
    }
    for (const char* eol : {"\n", "\r\n"}) {
        SCOPED_TRACE(eol[0] == '\r' ? "CRLF" : "LF");
        std::string head =
            std::string("Metasequoia Document") + eol + "Format Text Ver 1.1" + eol + "Object \"o\" {" + eol;
        std::string tail = std::string("face 1 {") + eol + "3 V(0 1 2)" + eol + "}" + eol + "}" + eol + "Eof" + eol;
        // 36 is 3 vertices of 3 floats of 4 bytes. The line end after the binary data is not
        // counted in it, so its length may differ between the two passes.
        MqoModel b = parse(head + "BVertex 3 {" + eol + "Vector 3 [36]" + eol + binary + eol + "}" + eol + tail);
        MqoModel t = parse(head + "vertex 3 {" + eol + text + "}" + eol + tail);
        ASSERT_EQ(triangles(b), 1u);
        EXPECT_TRUE(same_vertices(b, t));
    }
}

TEST(Mqo, ObjectLocalAxesLeaveTheVerticesWhereTheFileHasThem) {
    for (const char* fields : {"translation 0 5 0", "scale 2 -3 4", "rotation 90 45 30",
                               "scale -1 1 1\nrotation 30 40 50\ntranslation 1 2 3"}) {
        SCOPED_TRACE(fields);
        // Vertex 0 remains first in the triangle because reversing keeps the first corner, so it
        // can be compared directly. Applying any of these fields to the vertices would move it.
        MqoModel m = parse(document(object({"1 2 3", "7 8 9", "7 9 8"}, {"3 V(0 1 2)"}, fields)));
        ASSERT_EQ(triangles(m), 1u);
        const float expected[3] = {1, 2, 3};
        for (int a = 0; a < 3; ++a) EXPECT_EQ(m.batches[0].vertices[0].position[a], expected[a]);
    }
}

std::vector<fs::path> sample_files() {
    std::vector<fs::path> files;
    if (fs::is_directory(kSamples))
        for (const auto& entry : fs::directory_iterator(kSamples))
            if (entry.path().extension() == ".mqo") files.push_back(entry.path());
    // Directory order is unspecified; sorting gives the same order on each run. A missing folder
    // gives an empty list, which the tests using it assert against.
    std::sort(files.begin(), files.end());
    return files;
}

TEST(Mqo, RealFilesLoadSolid) {
    std::vector<fs::path> files = sample_files();
    ASSERT_FALSE(files.empty()) << "no sample models in " << kSamples;
    // Closed objects only: their signed volume is positive when the fronts face out.
    const char* const closed[] = {"01_", "03_", "04_", "05_", "06_", "10_"};
    for (const fs::path& file : files) {
        SCOPED_TRACE(file.filename().string());
        MqoModel m;
        std::string error;
        ASSERT_TRUE(load_mqo(file.string(), &m, &error)) << error;
        EXPECT_GT(triangles(m), 0u);
        expect_well_formed(m);
        for (const char* prefix : closed) {
            // rfind with position 0 tests whether the name starts with the prefix.
            if (file.filename().string().rfind(prefix, 0) == 0) {
                EXPECT_GT(signed_volume(m), 0);
            }
        }
        for (const MqoMaterial& material : m.materials) {
            if (material.texture.find("texture.png") != std::string::npos) {
                // Holds only if the loader joined the texture name to the folder of the model, not
                // merely copied it.
                EXPECT_TRUE(fs::exists(material.texture));
            }
        }
    }
}

TEST(Mqo, BrokenFilesAreRefused) {
    const std::string tri = object(kTriangle, {"3 V(0 1 2)"});
    // Each entry should fail with an error message. A count far beyond the data must be refused,
    // and an index is checked even in a hidden object. 1e39 is beyond the largest float, about
    // 3.4e38, and the bytes 00 00 C0 7F are a little-endian NaN. In the last BVertex entry
    // 357913942 * 12 is 4294967304, which is 8 when cut to 32 bits, so the size must be worked out
    // in a wider type.
    const std::string cases[] = {
        "",
        "Metasequoia Document\n",
        "Metasequoia Documents\nFormat Text Ver 1.1\nEof\n",
        "Metasequoia Document\nFormat Text Ver 2.0\nEof\n",
        "Metasequoia Document\nFormat Compress Ver 1.1\nEof\n",
        "Metasequoia Document\nFormat Text Ver 1.1\n" + tri,  // no Eof
        document("TrialNoise 1\n" + tri),
        document(object(kTriangle, {"3 V(0 1 3)"})),  // index past the vertices
        document(object(kTriangle, {"3 V(0 1 -1)"})),
        document(object(kTriangle, {"3 V(0 1 9)"}, "visible 0")),
        document(object(kTriangle, {"4 V(0 1 2)"})),  // fewer indices than said
        document(object(kTriangle, {"3 V(0 1 2) UV(0 0 1 1)"})),
        document(object(kTriangle, {"3 V(0 1 2) M(0)"})),  // no such material
        document(object(kTriangle, {"3 V(0 1 2) M(-2)"})),
        document(object(kTriangle, {"3 M(0)"})),
        document(object({"0 0 0", "1 0 nan", "0 0 1"}, {"3 V(0 1 2)"})),
        document(object({"0 0 0", "1 0 inf", "0 0 1"}, {"3 V(0 1 2)"})),
        document(object({"0 0 0", "1 0 1e39", "0 0 1"}, {"3 V(0 1 2)"})),
        document(object({"0 0 0", "1 0", "0 0 1"}, {"3 V(0 1 2)"})),
        document("Object \"o\" {\nvertex 2147483647 {\n0 0 0\n}\n}\n"),
        document("Object \"o\" {\nvertex 99999999999999999999 {\n}\n}\n"),
        document("Object \"o\" {\nface 2000000000 {\n}\n}\n"),
        document("Object \"o\" {\nBVertex 1 {\nVector 1 [12]\n\1\2\3\n}\n}\n"),  // shorter than said
        document("Object \"o\" {\nBVertex 2 {\nVector 2 [12]\n123456789012\n}\n}\n"),
        document(bytes("Object \"o\" {\nBVertex 1 {\nVector 1 [12]\n\0\0\xC0\x7F\0\0\0\0\0\0\0\0\n}\n}\n")),
        document("Object \"o\" {\nBVertex 357913942 {\nVector 357913942 [4294967304]\n}\n}\n"),
        document("Blob [999999]\n"),
        document("Material 2 {\n\"a\"\n}\n"),
        document("Material 1 {\n\"a\" col(1 x 1 1)\n}\n"),
        document("Material 1 {\n\"a\" tex(\"a.png\"\n}\n"),
        document("Material 1 {\nno name\n}\n"),
        document("Scene {\n\tdirlights 1 {\n}\n"),  // never closed
        document("Object \"o\" {\nvertex 1 {\n"),
        document("Object o {\n}\n"),
        bytes("Metasequoia Document\nFormat Text Ver 1.1\n\x89PNG\r\n\x1A\n\0\0\0\rIHDR\xFF{\n"),
    };
    for (const std::string& text : cases) {
        SCOPED_TRACE(text);
        std::string error;
        EXPECT_FALSE(parses(text.data(), text.size(), &error));
        EXPECT_FALSE(error.empty());
    }
}

TEST(Mqo, CutFilesAreRefused) {
    std::vector<fs::path> files = sample_files();
    ASSERT_FALSE(files.empty()) << "no sample models in " << kSamples;
    for (const fs::path& file : files) {
        SCOPED_TRACE(file.filename().string());
        const std::string data = read_file(file);
        // Takes the last "Eof", so each cut at or before it lacks the closing word. An unreadable
        // file comes back empty and stops the test at the next line.
        const size_t eof = data.rfind("Eof");
        ASSERT_NE(eof, std::string::npos);
        std::vector<size_t> cuts;
        // Each length through the header first, then 256 evenly spaced lengths over the whole
        // file.
        for (size_t i = 0; i < 64; ++i) cuts.push_back(i);
        for (size_t i = 0; i < 256; ++i) cuts.push_back(i * eof / 256);
        for (size_t i = 1; i < eof; ++i)  // around every chunk's first and last line
            if (data[i] == '{' || data[i] == '}' || data[i] == ']') {
                cuts.push_back(i);
                cuts.push_back(i + 1);
            }
        for (size_t cut : cuts) {
            // Just the first 64 lengths can exceed a very short file; the other cuts lie at or
            // before eof by the way they are made.
            if (cut > eof) continue;
            std::string error;
            EXPECT_FALSE(parses(data.data(), cut, &error)) << "cut at " << cut;
        }
    }
}

}  // namespace
