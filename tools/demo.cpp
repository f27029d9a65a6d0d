// The array stage at work: loads the plug-in in front of a headless Mesa
// context, draws a lit, two-texture scene from vertex arrays once through
// the stage (which turns every array draw into immediate-mode calls) and
// once with Mesa's own vertex arrays, writes both images as PNG, counts the
// pixels that differ and measures how many vertices per second the stage
// converts.
//
// The scene: a torus whose interleaved vertices (float position and normal,
// unsigned-byte colour, two float texture coordinates) lie in a buffer
// object and are drawn by DrawElements with unsigned-short indices from an
// element buffer, and a sphere drawn from client arrays (float position,
// normal and colour, float and double texture coordinates) by DrawArrays.
// Two lights, GL_COLOR_MATERIAL, two textures on two units with
// GL_MODULATE.
#include "loader_emulation.h"
#include "mesa_gl.h"
#include "scene.h"
#include "zv_state.h"

#include <png.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// The defaults hold for options not given. One size serves as both width and height, and frames
// counts the timed frames only, not the one whose image is kept.
struct Options {
    std::string plugin = defaultPluginPath(ZV_PLUGIN_PATH, ZV_PLUGIN_FROM_BINDIR);
    std::string outDir = "out";
    int size = 256;
    int frames = 100;
};

void usage(const char *argv0)
{
    std::fprintf(stderr,
                 "usage: %s [--plugin PATH] [--out DIR] [--size PIXELS] [--frames N]\n"
                 "  --plugin PATH   the array stage to load (default %s)\n"
                 "  --out DIR       where the two PNG images go (default ./out, created if missing)\n"
                 "  --size PIXELS   width and height of the images (default 256)\n"
                 "  --frames N      frames drawn through the stage for the conversion rate (default 100)\n",
                 argv0, defaultPluginPath(ZV_PLUGIN_PATH, ZV_PLUGIN_FROM_BINDIR).c_str());
}

// Parses the command line; false (after a message) when it is unusable.
bool parseOptions(int argc, char **argv, Options *o)
{
    // Options come in pairs of name and value, apart from the help switches, which are tested
    // before a value is demanded.
    for (int i = 1; i < argc; i++) {
        std::string arg = argv[i];
        if (arg == "-h" || arg == "--help") {
            usage(argv[0]);
            std::exit(0);
        }
        // This comes before the name is looked at, so an unknown option in last place is also
        // reported as lacking a value.
        if (i + 1 >= argc) {
            std::fprintf(stderr, "demo: %s needs a value\n", arg.c_str());
            return false;
        }
        const char *value = argv[++i];
        if (arg == "--plugin") {
            o->plugin = value;
        } else if (arg == "--out") {
            o->outDir = value;
        } else if (arg == "--size" || arg == "--frames") {
            char *end = nullptr;
            // Both limits fit an int, so the cast after the range check loses nothing.
            const long most = arg == "--size" ? 4096 : 1000000;
            long n = std::strtol(value, &end, 10);
            // Trailing characters leave *end non-zero, as in 12x. An empty value parses as 0 and
            // fails the lower bound, and an overflowing one comes back as the largest or smallest
            // long and fails the range.
            if (*end || n < 1 || n > most) {
                std::fprintf(stderr, "demo: %s wants a number from 1 to %ld, not %s\n", arg.c_str(), most, value);
                return false;
            }
            (arg == "--size" ? o->size : o->frames) = int(n);
        } else {
            std::fprintf(stderr, "demo: unknown option %s\n", arg.c_str());
            return false;
        }
    }
    return true;
}

// ---------------------------------------------------------------------------
// Geometry.

constexpr float kPi = 3.14159265358979f;

// The interleaved record as it lies in the vertex buffer. drawFrame takes its stride and offsets
// from this type with sizeof and offsetof, so members can move, but a changed element type or
// count must be matched in the pointer calls there.
struct TorusVertex {
    GLfloat position[3];
    GLfloat normal[3];
    GLubyte color[4];
    GLfloat tex0[2];
    GLfloat tex1[2];
};

struct Torus {
    std::vector<TorusVertex> vertices;
    // Unsigned shorts reach 65536 vertices at most; the scene's torus has 97 * 49 = 4753.
    std::vector<GLushort> indices;  // triangles
};

// A ring of radius R around the z axis with a tube of radius r; the colour
// runs through the hues once around the ring.
Torus makeTorus(int ringSegments, int tubeSegments, float R, float r)
{
    Torus t;
    // Both loops run one step past the last segment, so the seam has vertices of its own. They
    // repeat the first positions but carry u or v = 1, which lets the texture run on instead of
    // jumping back to 0 within one segment.
    for (int i = 0; i <= ringSegments; i++) {
        float u = float(i) / float(ringSegments);
        float a = u * 2 * kPi;
        for (int j = 0; j <= tubeSegments; j++) {
            float v = float(j) / float(tubeSegments);
            float b = v * 2 * kPi;
            TorusVertex tv{};
            // The unit normal points from the centre of the tube to its surface, so the position
            // is the ring point plus r times the normal. For a = b = 0 that gives normal (1,0,0)
            // and position (R + r, 0, 0).
            float nx = std::cos(a) * std::cos(b), ny = std::sin(a) * std::cos(b), nz = std::sin(b);
            tv.position[0] = R * std::cos(a) + r * nx;
            tv.position[1] = R * std::sin(a) + r * ny;
            tv.position[2] = r * nz;
            tv.normal[0] = nx;
            tv.normal[1] = ny;
            tv.normal[2] = nz;
            // Three cosines a third of a turn apart stay within 0..255. At a = 0 red is 255, and
            // green and blue are 127.5 - 63.75 = 63.75, rounded to 64.
            for (int c = 0; c < 3; c++)
                tv.color[c] = GLubyte(std::lround(127.5f + 127.5f * std::cos(a - float(c) * 2 * kPi / 3)));
            tv.color[3] = 255;
            // The factors are whole numbers, so under GL_REPEAT the pattern meets itself at both
            // seams. The added v in tex1 slants the stripes by exactly one repeat around the tube.
            tv.tex0[0] = u * 12;
            tv.tex0[1] = v * 3;
            tv.tex1[0] = u * 3 + v;
            tv.tex1[1] = v;
            t.vertices.push_back(tv);
        }
    }
    // Vertices of one ring step lie together, so vertex (i, j) has index i * row + j.
    const int row = tubeSegments + 1;
    for (int i = 0; i < ringSegments; i++)
        for (int j = 0; j < tubeSegments; j++) {
            // With row = 49 the first cell has a = 0 and b = 49 and yields the triangles 0,49,50
            // and 0,50,1. Seen from outside they run counter-clockwise, which face culling relies
            // on. A finer torus must keep the largest index within a GLushort.
            GLushort a = GLushort(i * row + j), b = GLushort((i + 1) * row + j);
            t.indices.insert(t.indices.end(), {a, b, GLushort(b + 1), a, GLushort(b + 1), GLushort(a + 1)});
        }
    return t;
}

// A sphere as quads, each corner a vertex of its own, in separate arrays.
struct Sphere {
    std::vector<GLfloat> positions;  // 3 per vertex
    std::vector<GLfloat> normals;    // 3
    std::vector<GLfloat> colors;     // 3
    std::vector<GLfloat> tex0;       // 2
    // Doubles, unlike the other arrays, so the draw also covers a GL_DOUBLE pointer.
    std::vector<GLdouble> tex1;      // 2
    // Vertices, not floats: the count DrawArrays takes.
    int count = 0;
};

Sphere makeSphere(int slices, int stacks, float radius)
{
    Sphere s;
    // Appends one vertex to the five arrays together, which keeps them in step; a vertex missing
    // from one of them would shift the attributes of those after it.
    auto corner = [&](int i, int j) {
        float u = float(i) / float(slices), v = float(j) / float(stacks);
        // b is the latitude, from -pi/2 at v = 0 to pi/2 at v = 1, so the poles lie on the z axis.
        float a = u * 2 * kPi, b = (v - 0.5f) * kPi;
        float n[3] = {std::cos(a) * std::cos(b), std::sin(a) * std::cos(b), std::sin(b)};
        for (float c : n) {
            s.normals.push_back(c);
            s.positions.push_back(radius * c);
        }
        // The colour runs from (0.55, 0.85, 1) at the lower pole to (1, 0.85, 0.5) at the upper
        // one.
        s.colors.insert(s.colors.end(), {0.55f + 0.45f * v, 0.85f, 1.0f - 0.5f * v});
        s.tex0.insert(s.tex0.end(), {u * 8, v * 4});
        s.tex1.insert(s.tex1.end(), {double(u) * 2, double(v) * 2});
        s.count++;
    };
    // Four corners per cell make 32 * 24 * 4 = 3072 vertices for the scene's sphere. The corner
    // order is counter-clockwise from outside, as on the torus; at the poles two corners of a quad
    // coincide.
    for (int i = 0; i < slices; i++)
        for (int j = 0; j < stacks; j++) {
            corner(i, j);
            corner(i + 1, j);
            corner(i + 1, j + 1);
            corner(i, j + 1);
        }
    return s;
}

// ---------------------------------------------------------------------------
// The scene, drawn through one dispatch table: the array stage's or Mesa's.

struct Scene {
    Torus torus = makeTorus(96, 48, 0.95f, 0.36f);
    Sphere sphere = makeSphere(32, 24, 0.55f);
    int width = 0;
    int height = 0;

    // Counts indices and not distinct torus vertices, because immediate mode sends a vertex for
    // each index: 96 * 48 * 6 + 3072 = 30720.
    int verticesPerFrame() const { return int(torus.indices.size()) + sphere.count; }
};

// The objects one pass creates in Mesa.
struct Objects {
    GLuint textures[2] = {};
    GLuint buffers[2] = {};  // torus vertices, torus indices
};

// Texture 0: a checkerboard; texture 1: soft warm stripes.
void makeTextures(const ZVDispatchTable &gl, Objects *o)
{
    // A row is 64 * 3 = 192 bytes, a multiple of GL's default unpack alignment of 4, so the
    // tightly packed images upload without padding.
    constexpr int n = 64;
    std::vector<GLubyte> checker(n * n * 3), stripes(n * n * 3);
    for (int y = 0; y < n; y++)
        for (int x = 0; x < n; x++) {
            GLubyte *c = &checker[size_t(y * n + x) * 3];
            // Squares of 8 texels: texels 0 to 7 of the first row are light, 8 to 15 dark.
            bool light = ((x / 8) + (y / 8)) % 2 == 0;
            c[0] = light ? 245 : 70;
            c[1] = light ? 245 : 95;
            c[2] = light ? 240 : 150;
            GLubyte *s = &stripes[size_t(y * n + x) * 3];
            // The diagonal wave has a period of 16 texels, which divides 64, so the stripes tile
            // without a break. w runs from 0 to 1, taking green from 255 down to 145 and blue down
            // to 45.
            float w = 0.5f + 0.5f * std::sin(float(x + y) * 2 * kPi / 16);
            s[0] = 255;
            s[1] = GLubyte(std::lround(255 - 110 * w));
            s[2] = GLubyte(std::lround(255 - 210 * w));
        }
    gl.GenTextures(2, o->textures);
    const std::vector<GLubyte> *images[2] = {&checker, &stripes};
    for (int u = 0; u < 2; u++) {
        // The binding, the environment mode and the enable below belong to the active unit, so the
        // unit has to be chosen first.
        gl.ActiveTextureARB(GL_TEXTURE0_ARB + u);
        gl.BindTexture(GL_TEXTURE_2D, o->textures[u]);
        // GL's default minifying filter wants mipmaps. Only level 0 is uploaded, so without this
        // the texture would be incomplete and not applied.
        gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
        gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
        gl.TexImage2D(GL_TEXTURE_2D, 0, GL_RGB8, n, n, 0, GL_RGB, GL_UNSIGNED_BYTE, images[u]->data());
        gl.TexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
        gl.Enable(GL_TEXTURE_2D);
    }
    gl.ActiveTextureARB(GL_TEXTURE0_ARB);
}

// Prepares the state that drawFrame depends on, through the table the pass draws with, so the
// stage sees these calls in its own pass.
void setUp(const ZVDispatchTable &gl, const Scene &scene, Objects *o)
{
    makeTextures(gl, o);

    gl.GenBuffersARB(2, o->buffers);
    gl.BindBufferARB(GL_ARRAY_BUFFER_ARB, o->buffers[0]);
    gl.BufferDataARB(GL_ARRAY_BUFFER_ARB, GLsizeiptrARB(scene.torus.vertices.size() * sizeof(TorusVertex)),
                     scene.torus.vertices.data(), GL_STATIC_DRAW_ARB);
    gl.BindBufferARB(GL_ELEMENT_ARRAY_BUFFER_ARB, o->buffers[1]);
    gl.BufferDataARB(GL_ELEMENT_ARRAY_BUFFER_ARB, GLsizeiptrARB(scene.torus.indices.size() * sizeof(GLushort)),
                     scene.torus.indices.data(), GL_STATIC_DRAW_ARB);
    // Leaves no buffer bound; drawFrame binds what each object needs.
    gl.BindBufferARB(GL_ARRAY_BUFFER_ARB, 0);
    gl.BindBufferARB(GL_ELEMENT_ARRAY_BUFFER_ARB, 0);

    static const GLfloat ambient[4] = {0.18f, 0.18f, 0.22f, 1.0f};
    // A fourth component of 0 makes this a directional light; light 1 has a 1 there and shines
    // from a point.
    static const GLfloat light0Position[4] = {-0.4f, 0.7f, 1.0f, 0.0f};
    static const GLfloat light0Diffuse[4] = {0.85f, 0.85f, 0.8f, 1.0f};
    static const GLfloat light1Position[4] = {2.5f, -2.0f, 1.5f, 1.0f};
    static const GLfloat light1Diffuse[4] = {0.55f, 0.35f, 0.15f, 1.0f};
    static const GLfloat white[4] = {1, 1, 1, 1};
    static const GLfloat specular[4] = {0.55f, 0.55f, 0.55f, 1.0f};
    gl.LightModelfv(GL_LIGHT_MODEL_AMBIENT, ambient);
    // Highlights are added after texturing, so the two modulating textures do not darken them.
    gl.LightModeli(GL_LIGHT_MODEL_COLOR_CONTROL, GL_SEPARATE_SPECULAR_COLOR);
    gl.MatrixMode(GL_MODELVIEW);
    // GL transforms a light position by the modelview matrix of the moment it is set. With the
    // identity the lights stay fixed to the eye while the objects turn.
    gl.LoadIdentity();
    gl.Lightfv(GL_LIGHT0, GL_POSITION, light0Position);
    gl.Lightfv(GL_LIGHT0, GL_DIFFUSE, light0Diffuse);
    gl.Lightfv(GL_LIGHT0, GL_SPECULAR, white);
    gl.Lightfv(GL_LIGHT1, GL_POSITION, light1Position);
    gl.Lightfv(GL_LIGHT1, GL_DIFFUSE, light1Diffuse);
    gl.Lightfv(GL_LIGHT1, GL_SPECULAR, light1Diffuse);
    gl.Materialfv(GL_FRONT_AND_BACK, GL_SPECULAR, specular);
    gl.Materialf(GL_FRONT_AND_BACK, GL_SHININESS, 40.0f);
    // The vertex colours drive the ambient and diffuse material, so the specular and shininess
    // values set above stay in force.
    gl.ColorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE);
    for (GLenum cap : {GL_LIGHTING, GL_LIGHT0, GL_LIGHT1, GL_COLOR_MATERIAL, GL_DEPTH_TEST, GL_CULL_FACE})
        gl.Enable(cap);
    gl.ShadeModel(GL_SMOOTH);
    gl.ClearColor(0.08f, 0.09f, 0.12f, 1.0f);

    gl.Viewport(0, 0, scene.width, scene.height);
    gl.MatrixMode(GL_PROJECTION);
    gl.LoadIdentity();
    double aspect = double(scene.width) / double(scene.height);
    // The half height is 0.5 at the near distance 1.5, so about 1.83 at the scene's distance of
    // 5.5; the width follows the aspect ratio.
    gl.Frustum(-0.5 * aspect, 0.5 * aspect, -0.5, 0.5, 1.5, 20.0);
    // drawFrame loads the identity into whichever matrix is selected, so leaving the projection
    // selected here would wipe out the frustum.
    gl.MatrixMode(GL_MODELVIEW);
}

// Both passes run in the same Mesa context, so the first must hand it on without its objects and
// enables.
void tearDown(const ZVDispatchTable &gl, Objects *o)
{
    gl.DeleteBuffersARB(2, o->buffers);
    // Counting down leaves unit 0 active at the end.
    for (int u = 1; u >= 0; u--) {
        gl.ActiveTextureARB(GL_TEXTURE0_ARB + u);
        gl.Disable(GL_TEXTURE_2D);
    }
    gl.DeleteTextures(2, o->textures);
    for (GLenum cap : {GL_LIGHTING, GL_LIGHT0, GL_LIGHT1, GL_COLOR_MATERIAL, GL_DEPTH_TEST, GL_CULL_FACE})
        gl.Disable(cap);
}

// Colour, texture-coordinate and normal arrays of both units enabled or
// disabled with the vertex array.
void setClientStates(const ZVDispatchTable &gl, bool on)
{
    // Picks one entry of the table, so the same loops serve for switching on and off.
    auto set = on ? gl.EnableClientState : gl.DisableClientState;
    for (GLenum cap : {GL_VERTEX_ARRAY, GL_NORMAL_ARRAY, GL_COLOR_ARRAY})
        set(cap);
    for (int u = 0; u < 2; u++) {
        // Each unit has its own texture coordinate array, chosen by the client active unit and not
        // by ActiveTextureARB.
        gl.ClientActiveTextureARB(GL_TEXTURE0_ARB + u);
        set(GL_TEXTURE_COORD_ARRAY);
    }
    gl.ClientActiveTextureARB(GL_TEXTURE0_ARB);
}

// While a buffer is bound, GL reads the pointer argument as a byte offset into it; this makes that
// cast.
const GLvoid *offset(size_t bytes) { return reinterpret_cast<const GLvoid *>(bytes); }

// Needs setUp first and the modelview matrix selected. It disables the client arrays again at the
// end, and the frame depends on nothing but the angle.
void drawFrame(const ZVDispatchTable &gl, const Scene &scene, const Objects &o, float angle)
{
    gl.Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    gl.LoadIdentity();
    gl.Translatef(-0.3f, -0.25f, -5.5f);
    setClientStates(gl, true);

    // The torus: interleaved records in the vertex buffer, indices in the
    // element buffer.
    gl.PushMatrix();
    // The last rotation reaches the vertices first: the torus spins about its own axis and is then
    // tilted by 52 degrees.
    gl.Rotatef(-52.0f, 1, 0, 0);
    gl.Rotatef(angle, 0, 0, 1);
    // A pointer call latches the array buffer bound at that moment, so the binding must come
    // before the five pointer calls.
    gl.BindBufferARB(GL_ARRAY_BUFFER_ARB, o.buffers[0]);
    gl.BindBufferARB(GL_ELEMENT_ARRAY_BUFFER_ARB, o.buffers[1]);
    constexpr GLsizei stride = sizeof(TorusVertex);
    gl.VertexPointer(3, GL_FLOAT, stride, offset(offsetof(TorusVertex, position)));
    gl.NormalPointer(GL_FLOAT, stride, offset(offsetof(TorusVertex, normal)));
    gl.ColorPointer(4, GL_UNSIGNED_BYTE, stride, offset(offsetof(TorusVertex, color)));
    gl.ClientActiveTextureARB(GL_TEXTURE1_ARB);
    gl.TexCoordPointer(2, GL_FLOAT, stride, offset(offsetof(TorusVertex, tex1)));
    gl.ClientActiveTextureARB(GL_TEXTURE0_ARB);
    gl.TexCoordPointer(2, GL_FLOAT, stride, offset(offsetof(TorusVertex, tex0)));
    // With the element buffer bound, the null pointer means offset 0 in that buffer.
    gl.DrawElements(GL_TRIANGLES, GLsizei(scene.torus.indices.size()), GL_UNSIGNED_SHORT, nullptr);
    gl.PopMatrix();

    // The sphere: client arrays.
    gl.BindBufferARB(GL_ARRAY_BUFFER_ARB, 0);
    // With a buffer still bound, the addresses passed below would be taken for offsets into it.
    gl.BindBufferARB(GL_ELEMENT_ARRAY_BUFFER_ARB, 0);
    gl.PushMatrix();
    gl.Translatef(1.25f, 1.05f, 0.3f);
    gl.Rotatef(-70.0f, 1, 0, 0);
    gl.Rotatef(angle * 1.5f, 0, 0, 1);
    const Sphere &s = scene.sphere;
    // A stride of 0 means tightly packed. GL reads these vectors only when DrawArrays runs, so the
    // scene must stay unchanged until then.
    gl.VertexPointer(3, GL_FLOAT, 0, s.positions.data());
    gl.NormalPointer(GL_FLOAT, 0, s.normals.data());
    gl.ColorPointer(3, GL_FLOAT, 0, s.colors.data());
    gl.ClientActiveTextureARB(GL_TEXTURE1_ARB);
    gl.TexCoordPointer(2, GL_DOUBLE, 0, s.tex1.data());
    gl.ClientActiveTextureARB(GL_TEXTURE0_ARB);
    gl.TexCoordPointer(2, GL_FLOAT, 0, s.tex0.data());
    gl.DrawArrays(GL_QUADS, 0, s.count);
    gl.PopMatrix();

    setClientStates(gl, false);
}

// ---------------------------------------------------------------------------
// Output.

bool writePng(const std::filesystem::path &path, const std::vector<uint8_t> &rgba, int width, int height)
{
    png_image image;
    // libpng's simplified interface expects a zeroed structure with its version filled in.
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = png_uint_32(width);
    image.height = png_uint_32(height);
    image.format = PNG_FORMAT_RGBA;
    // GL rows run bottom to top: a negative stride writes them flipped.
    if (!png_image_write_to_file(&image, path.c_str(), 0, rgba.data(), -png_int_32(width) * 4, nullptr)) {
        std::fprintf(stderr, "demo: writing %s failed: %s\n", path.c_str(), image.message);
        return false;
    }
    return true;
}

// Calls that reached Mesa, per frame.
struct CallCounts {
    unsigned long beginEnd = 0;
    unsigned long arrayDraws = 0;
    unsigned long total = 0;
};

// The numbers are totals since the table was last reset; main divides them by the frames drawn.
CallCounts countsOf(const CountingTable &c)
{
    CallCounts n;
    n.beginEnd = c.count(ZV_SLOT_Begin);
    // The entry points that can draw from arrays. The sum should be 0 when the stage converts each
    // draw.
    for (int slot : {ZV_SLOT_ArrayElement, ZV_SLOT_DrawArrays, ZV_SLOT_DrawElements, ZV_SLOT_DrawRangeElements,
                     ZV_SLOT_MultiDrawArraysEXT, ZV_SLOT_MultiDrawElementsEXT})
        n.arrayDraws += c.count(slot);
    n.total = c.total();
    return n;
}

// Draws `frames` frames through `gl`, each finished; seconds taken.
double timeFrames(const ZVDispatchTable &gl, const Scene &scene, const Objects &o, int frames)
{
    auto start = std::chrono::steady_clock::now();
    for (int f = 0; f < frames; f++) {
        // One degree per frame from 30, the angle of the image frame, so the work per frame stays
        // nearly the same.
        drawFrame(gl, scene, o, 30.0f + float(f));
        // Waits for the rendering itself, so the time covers more than the queueing of commands.
        gl.Finish();
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Draws the first frame through `gl`, returns its image, then draws
// `frames` more for the timing.
std::vector<uint8_t> runPass(MesaGL &mesaGL, const ZVDispatchTable &mesa, const ZVDispatchTable &gl,
                             const Scene &scene, int frames, double *seconds)
{
    // Goes straight to Mesa whichever table the pass uses, so both passes start alike and the call
    // is not counted.
    zvtest::resetCurrentAttributes(mesa, 2);
    Objects o;
    setUp(gl, scene, &o);
    drawFrame(gl, scene, o, 30.0f);
    gl.Finish();
    // Read back before the timed frames draw over it.
    std::vector<uint8_t> image = mesaGL.readPixels();
    *seconds = timeFrames(gl, scene, o, frames);
    tearDown(gl, &o);
    return image;
}

}  // namespace

// Returns 0 when both images agree, 1 when a check on the result fails and 2 when the demo could
// not run or write its files.
int main(int argc, char **argv)
{
    Options opt;
    if (!parseOptions(argc, argv, &opt)) {
        usage(argv[0]);
        return 2;
    }

    MesaGL mesaGL(MesaGLOptions{opt.size, opt.size});
    if (!mesaGL.ok()) {
        std::fprintf(stderr, "demo: no Mesa context: %s\n", mesaGL.error().c_str());
        return 2;
    }
    // Static, like the stage below, so the tables last until the program ends.
    static ZVDispatchTable mesa{};
    mesaGL.fillDispatch(&mesa);
    zvtest::supplyContextCalls(&mesa, &mesaGL);
    // Mesa behind a counting table is the stage's next stage.
    CountingTable counting(&mesa);

    void *handle = nullptr;
    ZVSPULoadFunc spuLoad = openPlugin(opt.plugin.c_str(), &handle);
    if (!spuLoad)
        return 2;
    static LoadedStage stage;
    // Whatever the stage passes on goes through the counting table and then to Mesa, which is how
    // main can tell what became of the array draws.
    if (!loadStage(&stage, spuLoad, counting.table())) {
        std::fprintf(stderr, "demo: loading %s failed\n", opt.plugin.c_str());
        return 2;
    }
    const ZVDispatchTable &arrays = stage.self.dispatch_table;
    GLint ctx = arrays.CreateContext(nullptr, VISUAL_RGB | VISUAL_ALPHA | VISUAL_DEPTH | VISUAL_DOUBLE, 0);
    if (ctx == 0) {
        std::fprintf(stderr, "demo: the stage created no context\n");
        return 2;
    }
    // The stage keeps its array state per context, so one has to be current before the pass sets
    // pointers.
    arrays.MakeCurrent(0, 0, ctx);

    Scene scene;
    scene.width = opt.size;
    scene.height = opt.size;

    std::printf("plug-in:          %s (stage \"%s\", inherits \"%s\")\n", opt.plugin.c_str(), stage.name.c_str(),
                stage.superName.c_str());
    std::printf("renderer:         %s, %s\n", mesaGL.glString(GL_RENDERER).c_str(),
                mesaGL.glString(GL_VERSION).c_str());
    std::printf("scene:            torus of %zu vertices in a buffer object, %zu GL_UNSIGNED_SHORT indices in an "
                "element buffer (DrawElements);\n"
                "                  sphere of %d vertices in client arrays (DrawArrays GL_QUADS); "
                "2 lights, 2 textures\n",
                scene.torus.vertices.size(), scene.torus.indices.size(), scene.sphere.count);

    double stageSeconds = 0, mesaSeconds = 0;
    // Drops the calls made while loading the stage and creating its context, so only the pass is
    // counted.
    counting.reset();
    std::vector<uint8_t> viaStage = runPass(mesaGL, mesa, arrays, scene, opt.frames, &stageSeconds);
    CallCounts calls = countsOf(counting);
    // Mesa's own table as the drawing table bypasses both the stage and the counter.
    std::vector<uint8_t> viaMesa = runPass(mesaGL, mesa, mesa, scene, opt.frames, &mesaSeconds);
    // GL holds an error until it is read, so one query here covers both passes.
    GLenum error = mesaGL.glError();

    arrays.MakeCurrent(0, 0, 0);
    arrays.DestroyContext(ctx);

    std::error_code ec;
    std::filesystem::path dir(opt.outDir);
    // A directory that exists already is no error; the error code form reports failure without
    // throwing.
    std::filesystem::create_directories(dir, ec);
    if (ec) {
        std::fprintf(stderr, "demo: cannot create %s: %s\n", dir.c_str(), ec.message().c_str());
        return 2;
    }
    const std::filesystem::path stagePng = dir / "array_stage.png", mesaPng = dir / "mesa_arrays.png";
    if (!writePng(stagePng, viaStage, opt.size, opt.size) || !writePng(mesaPng, viaMesa, opt.size, opt.size))
        return 2;
    std::printf("images:           %s (through the stage), %s (Mesa's arrays), %dx%d\n", stagePng.c_str(),
                mesaPng.c_str(), opt.size, opt.size);

    // The torus colours are unsigned bytes: Mesa's array path and its
    // Color4ubv round some of them differently by one unit.
    constexpr int tolerance = 1;
    // The exact comparison only feeds the report; the one with the tolerance decides the exit
    // status.
    zvtest::ImageDiff exact = zvtest::compareImages(viaStage, viaMesa, opt.size, 0);
    zvtest::ImageDiff diff = zvtest::compareImages(viaStage, viaMesa, opt.size, tolerance);
    // The image frame is counted as well as the timed ones, 101 by default. The quotients below
    // are whole-number divisions, and the total includes the calls of setUp and tearDown.
    const int frames = opt.frames + 1;
    std::printf("Mesa received:    %lu Begin/End pairs and %lu calls per frame through the stage, %lu array draws\n",
                calls.beginEnd / frames, calls.total / frames, calls.arrayDraws);
    std::printf("differing pixels: %d of %d (tolerance %d unit per channel, because Mesa rounds unsigned-byte "
                "colours from arrays and from Color4ubv differently by up to one unit; without it %d, largest "
                "difference %d)\n",
                diff.differing, opt.size * opt.size, tolerance, exact.differing, exact.maxDelta);

    // Uses opt.frames without the extra one, because the measured seconds leave out the image
    // frame. The defaults give 30720 * 100 = 3072000 vertices.
    const double vertices = double(scene.verticesPerFrame()) * opt.frames;
    std::printf("conversion rate:  %.0f vertices/s through the array stage (%d frames of %d vertices in %.3f s, "
                "each finished)\n",
                vertices / stageSeconds, opt.frames, scene.verticesPerFrame(), stageSeconds);
    std::printf("                  %.0f vertices/s with Mesa's own arrays (%.3f s)\n", vertices / mesaSeconds,
                mesaSeconds);

    // The checks below do not return early, so one run reports each of them that fails.
    int status = 0;
    if (error != GL_NO_ERROR) {
        std::fprintf(stderr, "demo: Mesa reported GL error 0x%04x\n", error);
        status = 1;
    }
    // Zero array draws alone would also hold if nothing had been drawn, hence the second
    // condition.
    if (calls.arrayDraws != 0 || calls.beginEnd == 0) {
        std::fprintf(stderr, "demo: the stage passed array draws on instead of immediate mode\n");
        status = 1;
    }
    if (diff.differing != 0) {
        std::fprintf(stderr, "demo: %d pixels differ by more than %d (first at %d, %d)\n", diff.differing,
                     tolerance, diff.firstX, diff.firstY);
        status = 1;
    }
    return status;
}
