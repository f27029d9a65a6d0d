// The attribute stack: PushAttrib copies the groups its mask names into their
// save stacks, PopAttrib copies the newest entries back and marks what it
// restored. One table of rows (mask bit, group stack, save, restore, marks)
// drives both.
#include "zv_state.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

// Saves groups of GL state on per-group stacks held in the context and brings them back in reverse
// order. A push first checks room for its whole mask, flushes, records the mask, and then lets
// each selected row write the entry at its own depth. A pop takes the latest mask back and has the
// same rows read their newest entry and mark the members concerned as changed. Field lists are
// templates on the direction, while evaluators and textures use separate save and restore code
// because they involve owned memory and objects found by name. zvStateAttribInit must run before
// the first push, and zvStateAttribDestroy releases the memory that the slots keep between pushes.
#define ZV_SOURCE_FILE "state_tracker/state_attrib"

namespace {

// ---------------------------------------------------------------------------
// Field transfer: one list of fields per group serves the push (Save, live
// into the entry) and the pop (entry back into the live record).

template <bool Save, class T>
void xfer(T &live, T &saved)
{
    // Both parameters must deduce the same T, so a live field and its entry field of different
    // type or array length do not compile. The byte copy also passes this check for a plain
    // pointer, but would then share what it points to, which is why owned arrays go through
    // slotArray or copyOfPoints instead.
    static_assert(std::is_trivially_copyable_v<T>);
    // memcpy rather than assignment lets T be an array: a GLfloat[4] field moves as one block of
    // 16 bytes, where live = saved would not compile.
    if constexpr (Save)
        std::memcpy(&saved, &live, sizeof(T));
    else
        std::memcpy(&live, &saved, sizeof(T));
}

// How many of the fixed-size arrays a limit asks for, bounded by the array.
int bounded(GLint limit, int size) { return std::clamp(static_cast<int>(limit), 0, size); }

// Clamping guards the loops that index fixed-size arrays with a context limit: against an array of
// 8, a limit of 100 gives 8 and a limit of -1 gives 0, so the loop body does not run.
int lightCount(const ZVContext *g) { return bounded(g->limits.maxLights, ZV_MAX_LIGHTS); }
int clipPlaneCount(const ZVContext *g) { return bounded(g->limits.maxClipPlanes, ZV_MAX_CLIP_PLANES); }

// An array kept in an entry slot: allocated zero-filled at the slot's first
// use at the size of its live array, kept for later pushes. Null when it
// cannot be allocated; that push then leaves the array unsaved and its pop
// leaves the live array as it is.
template <class T>
T *slotArray(T **slot, size_t bytes)
{
    // Only the first use of a slot gets zeroed memory. A reused array still holds the values of an
    // earlier push, so a save must write each element that its restore will read.
    if (!*slot)
        *slot = static_cast<T *>(zvCalloc(bytes));
    return *slot;
}

// The members share one group dirty word, so a list may name only members of the group that the
// word belongs to. State from two groups needs two calls, as in pixelModeMarks.
void markAll(std::initializer_list<uint32_t *> members, uint32_t *dirty, const ZVContext *g)
{
    for (uint32_t *m : members)
        zvStateMark(m, dirty, g);
}

// The draw or read buffer where DrawBuffer and ReadBuffer record it: in the
// framebuffer object bound for drawing or reading, else in the colour-buffer
// group for the window-system framebuffer. The pop restores it there as the
// real GL's pop does; a saved buffer that does not name a buffer of the
// framebuffer bound now (a window buffer with an object bound, or an
// attachment without one) leaves the buffer as it is.
template <bool Save>
void bufferField(ZVContext *g, bool draw, GLenum &saved)
{
    // The location is looked up on each call, not remembered in the entry. If another framebuffer
    // object is bound between push and pop, the saved value is therefore offered to the one bound
    // at the pop.
    ZVFramebufferObject *fb = draw ? g->framebufferobject.drawFB : g->framebufferobject.readFB;
    // A reference, so that the same expression serves as the source of the push and the target of
    // the pop.
    GLenum &live = fb ? (draw ? fb->drawBuffer : fb->readBuffer) : (draw ? g->buffer.drawBuffer : g->buffer.readBuffer);
    if constexpr (Save) {
        saved = live;
    } else {
        // GL_NONE is valid for both kinds of framebuffer and is restored in either case. Otherwise
        // the two truth values must agree: GL_BACK with an object bound compares false with true
        // and is dropped, GL_COLOR_ATTACHMENT1_EXT with an object bound compares true with true
        // and is restored, and the same attachment with no object bound is dropped.
        const bool attachment = saved >= GL_COLOR_ATTACHMENT0_EXT && saved <= GL_COLOR_ATTACHMENT15_EXT;
        if (saved == GL_NONE || attachment == (fb != nullptr))
            live = saved;
    }
}

// ---------------------------------------------------------------------------
// Accumulation buffer.

template <bool Save>
void accumFields(ZVContext *g, ZVAttribAccumEntry &e)
{
    xfer<Save>(g->buffer.accumClearValue, e.accumClearValue);
}

void accumMarks(ZVContext *g)
{
    zvStateMark(stateBits->buffer.clearAccum, stateBits->buffer.dirty, g);
}

// ---------------------------------------------------------------------------
// Colour buffer.

template <bool Save>
void colorBufferFields(ZVContext *g, ZVAttribColorBufferEntry &e)
{
    ZVBufferState &b = g->buffer;
    xfer<Save>(b.blend, e.blend);
    xfer<Save>(b.alphaTest, e.alphaTest);
    xfer<Save>(b.logicOp, e.logicOp);
    xfer<Save>(b.indexLogicOp, e.indexLogicOp);
    xfer<Save>(b.dither, e.dither);
    xfer<Save>(b.alphaTestFunc, e.alphaTestFunc);
    xfer<Save>(b.alphaTestRef, e.alphaTestRef);
    xfer<Save>(b.blendSrcRGB, e.blendSrcRGB);
    xfer<Save>(b.blendDstRGB, e.blendDstRGB);
    xfer<Save>(b.blendSrcA, e.blendSrcA);
    xfer<Save>(b.blendDstA, e.blendDstA);
    xfer<Save>(b.blendColor, e.blendColor);
    xfer<Save>(b.blendEquation, e.blendEquation);
    xfer<Save>(b.logicOpMode, e.logicOpMode);
    // The draw buffer cannot go through xfer like its neighbours, because its live location
    // depends on whether a framebuffer object is bound for drawing.
    bufferField<Save>(g, true, e.drawBuffer);
    xfer<Save>(b.indexWriteMask, e.indexWriteMask);
    xfer<Save>(b.colorWriteMask, e.colorWriteMask);
    xfer<Save>(b.colorClearValue, e.colorClearValue);
    xfer<Save>(b.indexClearValue, e.indexClearValue);
}

// The separate blend function is marked with the blend function: both send
// the four factors the entry restores.
void colorBufferMarks(ZVContext *g)
{
    ZVBufferBits &bb = stateBits->buffer;
    markAll({bb.enable, bb.alphaFunc, bb.blendFunc, bb.blendFuncSeparate, bb.blendColor, bb.blendEquation,
             bb.drawBuffer, bb.logicOp, bb.indexLogicOp, bb.clearColor, bb.clearIndex, bb.colorWriteMask,
             bb.indexMask},
            bb.dirty, g);
}

// ---------------------------------------------------------------------------
// Current values.

template <bool Save>
void currentFields(ZVContext *g, ZVAttribCurrentEntry &e)
{
    ZVCurrentState &c = g->current;
    // vertexAttrib and rasterAttrib are moved whole, so the pop brings back every current
    // attribute and not just those changed since the push. currentMarks accordingly marks each
    // vertexAttrib member in turn.
    xfer<Save>(c.vertexAttrib, e.vertexAttrib);
    xfer<Save>(c.rasterAttrib, e.rasterAttrib);
    xfer<Save>(c.rasterPosValid, e.rasterPosValid);
    xfer<Save>(c.edgeFlag, e.edgeFlag);
    xfer<Save>(c.colorIndex, e.colorIndex);
}

void currentMarks(ZVContext *g)
{
    ZVCurrentBits &cb = stateBits->current;
    for (ZVbitvalue &attrib : cb.vertexAttrib)
        zvStateMark(attrib, cb.dirty, g);
    markAll({cb.edgeFlag, cb.colorIndex, cb.rasterPos}, cb.dirty, g);
}

// ---------------------------------------------------------------------------
// Depth buffer.

template <bool Save>
void depthFields(ZVContext *g, ZVAttribDepthEntry &e)
{
    ZVBufferState &b = g->buffer;
    xfer<Save>(b.depthTest, e.depthTest);
    xfer<Save>(b.depthFunc, e.depthFunc);
    xfer<Save>(b.depthClearValue, e.depthClearValue);
    xfer<Save>(b.depthMask, e.depthMask);
}

void depthMarks(ZVContext *g)
{
    ZVBufferBits &bb = stateBits->buffer;
    // The buffer group's enable member is also marked by colorBufferMarks and enableMarks. Marking
    // it again when one pop covers several of these groups repeats the same mark.
    markAll({bb.enable, bb.depthFunc, bb.clearDepth, bb.depthMask}, bb.dirty, g);
}

// ---------------------------------------------------------------------------
// Enables.

// The texture units' target and coordinate-generation enables, of the units
// the context uses.
template <bool Save>
void textureUnitEnables(ZVContext *g, ZVAttribTextureUnitEnables (&e)[ZV_MAX_TEXTURE_UNITS])
{
    // The entry holds a fixed array for ZV_MAX_TEXTURE_UNITS units, so nothing is allocated here.
    // Units at or beyond zvTextureUnitCount are neither saved nor restored.
    for (GLuint u = 0; u < zvTextureUnitCount(g); u++) {
        ZVTextureUnit &t = g->texture.unit[u];
        ZVAttribTextureUnitEnables &s = e[u];
        xfer<Save>(t.enable1D, s.enable1D);
        xfer<Save>(t.enable2D, s.enable2D);
        xfer<Save>(t.enable3D, s.enable3D);
        xfer<Save>(t.enableCubeMap, s.enableCubeMap);
        xfer<Save>(t.enableRect, s.enableRect);
        // The live record indexes the generation enables by coordinate while the entry names them:
        // 0 is S, 1 is T, 2 is R and 3 is Q.
        xfer<Save>(t.texGenEnable[0], s.textureGenS);
        xfer<Save>(t.texGenEnable[1], s.textureGenT);
        xfer<Save>(t.texGenEnable[2], s.textureGenR);
        xfer<Save>(t.texGenEnable[3], s.textureGenQ);
    }
}

// Many of these flags also belong to another group's entry; depthTest, for example, is saved by
// the depth group too. A push of GL_ENABLE_BIT | GL_DEPTH_BUFFER_BIT stores it twice with the same
// value, so the order in which the pop restores the two groups does not affect it.
template <bool Save>
void enableFields(ZVContext *g, ZVAttribEnableEntry &e)
{
    ZVBufferState &b = g->buffer;
    ZVEvaluatorState &ev = g->evaluator;
    ZVTransformState &t = g->transform;
    ZVLightingState &l = g->lighting;
    ZVPolygonState &p = g->polygon;
    ZVPointState &pt = g->point;
    xfer<Save>(b.alphaTest, e.alphaTest);
    xfer<Save>(ev.autoNormal, e.autoNormal);
    xfer<Save>(b.blend, e.blend);
    // The push may allocate the array, while the pop only uses what the slot holds. A null array
    // ends the loop below before its first step, in either direction. The allocation covers
    // ZV_MAX_CLIP_PLANES flags whatever the current limit is, so clipPlaneCount cannot run past
    // it.
    GLboolean *clip = Save ? slotArray(&e.clip, ZV_MAX_CLIP_PLANES) : e.clip;
    for (int i = 0; clip && t.clipEnable && i < clipPlaneCount(g); i++)
        xfer<Save>(t.clipEnable[i], clip[i]);
    xfer<Save>(l.colorMaterial, e.colorMaterial);
    xfer<Save>(p.cullFace, e.cullFace);
    xfer<Save>(b.depthTest, e.depthTest);
    xfer<Save>(b.dither, e.dither);
    xfer<Save>(g->fog.enable, e.fog);
    // Just one flag per light is kept here. The lighting group's entry has an array of the same
    // name that holds whole ZVLight records, so the two arrays are not interchangeable.
    GLboolean *light = Save ? slotArray(&e.light, ZV_MAX_LIGHTS) : e.light;
    for (int i = 0; light && l.light && i < lightCount(g); i++)
        xfer<Save>(l.light[i].enable, light[i]);
    xfer<Save>(l.lighting, e.lighting);
    xfer<Save>(g->line.lineSmooth, e.lineSmooth);
    xfer<Save>(g->line.lineStipple, e.lineStipple);
    xfer<Save>(b.logicOp, e.logicOp);
    xfer<Save>(b.indexLogicOp, e.indexLogicOp);
    xfer<Save>(ev.enable1D, e.map1);
    xfer<Save>(ev.enable2D, e.map2);
    xfer<Save>(t.normalize, e.normalize);
    xfer<Save>(pt.pointSmooth, e.pointSmooth);
    xfer<Save>(pt.pointSprite, e.pointSprite);
    xfer<Save>(pt.coordReplacement, e.coordReplacement);
    xfer<Save>(p.polygonOffsetLine, e.polygonOffsetLine);
    xfer<Save>(p.polygonOffsetFill, e.polygonOffsetFill);
    xfer<Save>(p.polygonOffsetPoint, e.polygonOffsetPoint);
    xfer<Save>(p.polygonSmooth, e.polygonSmooth);
    xfer<Save>(p.polygonStipple, e.polygonStipple);
    xfer<Save>(t.rescaleNormals, e.rescaleNormals);
    xfer<Save>(g->viewport.scissorTest, e.scissorTest);
    xfer<Save>(g->stencil.stencilTest, e.stencilTest);
    textureUnitEnables<Save>(g, e.texture);
}

// The map enables are sent under their own members, so those are marked
// with the group's enable member.
void evaluatorEnableMarks(ZVContext *g)
{
    ZVEvaluatorBits &eb = stateBits->evaluator;
    zvStateMark(eb.enable, eb.dirty, g);
    // Each map target has its own 1D and 2D enable member. enable1D and enable2D are restored as
    // whole records, so the members of all targets are marked.
    for (int k = 0; k < ZV_EVALUATOR_TARGETS; k++)
        markAll({eb.enable1D[k], eb.enable2D[k]}, eb.dirty, g);
}

void enableMarks(ZVContext *g)
{
    ZVStateBits *sb = stateBits;
    zvStateMark(sb->buffer.enable, sb->buffer.dirty, g);
    evaluatorEnableMarks(g);
    zvStateMark(sb->transform.enable, sb->transform.dirty, g);
    zvStateMark(sb->lighting.enable, sb->lighting.dirty, g);
    zvStateMark(sb->fog.enable, sb->fog.dirty, g);
    zvStateMark(sb->line.enable, sb->line.dirty, g);
    zvStateMark(sb->polygon.enable, sb->polygon.dirty, g);
    zvStateMark(sb->viewport.enable, sb->viewport.dirty, g);
    zvStateMark(sb->stencil.enable, sb->stencil.dirty, g);
    // The light array of the dirty bits may be null, which the loop condition tests before
    // indexing. Each light's enable is marked with that light's own dirty word; the lighting
    // group's word was already passed along with lighting.enable above.
    for (int i = 0; sb->lighting.light && i < lightCount(g); i++)
        zvStateMark(sb->lighting.light[i].enable, sb->lighting.light[i].dirty, g);
    ZVPointBits &pb = sb->point;
    markAll({pb.enableSmooth, pb.enableSprite}, pb.dirty, g);
    // The coordinate-replacement flags have one member per unit, and the restore writes them as a
    // whole, so every unit's member is marked.
    for (ZVbitvalue &unit : pb.coordReplacement)
        zvStateMark(unit, pb.dirty, g);
    for (GLuint u = 0; u < zvTextureUnitCount(g); u++)
        zvStateMark(sb->texture.enableBit[u], sb->texture.dirty, g);
}

// ---------------------------------------------------------------------------
// Evaluators: the whole record. The push gives the entry its own copy of
// every map's control points, at that map's size; the pop hands the copy
// back to the map (whose own points are freed), so the points and the
// orders they were saved with always travel together.

GLfloat *copyOfPoints(const GLfloat *points, GLint count)
{
    // No points, a count of zero or less, and a failed allocation all give null. evalSave treats
    // the three alike and records the map as having order 0.
    if (!points || count <= 0)
        return nullptr;
    auto *copy = static_cast<GLfloat *>(zvAlloc(static_cast<size_t>(count) * sizeof(GLfloat)));
    if (copy)
        std::memcpy(copy, points, static_cast<size_t>(count) * sizeof(GLfloat));
    return copy;
}

void freeEvalCopies(ZVAttribEvalEntry &e)
{
    for (int k = 0; k < ZV_EVALUATOR_TARGETS; k++) {
        zvFree(e.eval1D[k].coeff);
        e.eval1D[k].coeff = nullptr;
        zvFree(e.eval2D[k].coeff);
        e.eval2D[k].coeff = nullptr;
    }
}

void evalSave(ZVContext *g, ZVAttribEvalEntry &e)
{
    // This has to come before the assignment below, which overwrites the entry's coeff pointers
    // and would lose any copies they still own. In the normal cycle it frees only nulls, since
    // zvStateAttribInit or the last pop cleared them.
    freeEvalCopies(e);
    const ZVEvaluatorState &ev = g->evaluator;
    // For a moment the entry's coeff pointers are the live maps' own. The loop below replaces each
    // of them with a private copy or null; a map left out of it would have two owners and be freed
    // twice.
    e = ev;
    for (int k = 0; k < ZV_EVALUATOR_TARGETS; k++) {
        const GLint comps = zvStateEvaluatorComponents(k);
        ZVEvaluator1D &m1 = e.eval1D[k];
        // The count is in floats, components per point times points. With 4 components, order 4
        // gives 16 floats, or 64 bytes. For the 2D maps both orders multiply in: 3 components at 4
        // by 4 give 48 floats, or 192 bytes.
        m1.coeff = copyOfPoints(ev.eval1D[k].coeff, comps * m1.order);
        // Without points the order must not stay positive, or after the pop the live map would
        // claim control points it does not have.
        if (!m1.coeff)
            m1.order = 0;
        ZVEvaluator2D &m2 = e.eval2D[k];
        m2.coeff = copyOfPoints(ev.eval2D[k].coeff, comps * m2.uorder * m2.vorder);
        if (!m2.coeff)
            m2.uorder = m2.vorder = 0;
    }
}

template <class M>
void moveMapIn(M &live, M &saved)
{
    // The live points are freed first because the assignment overwrites the only pointer to them.
    // The assignment then hands the entry's block to the live map, and clearing saved.coeff leaves
    // a single owner, so neither the next push into this slot nor zvStateAttribDestroy frees the
    // block again.
    zvFree(live.coeff);
    live = saved;
    saved.coeff = nullptr;
}

void evalRestore(ZVContext *g, ZVAttribEvalEntry &e)
{
    ZVEvaluatorState &ev = g->evaluator;
    // The record is restored piece by piece, not with one assignment, because each map has to
    // release its old points through moveMapIn. The entry is used up by this: its coeff pointers
    // are null afterwards.
    xfer<false>(ev.enable1D, e.enable1D);
    xfer<false>(ev.enable2D, e.enable2D);
    xfer<false>(ev.autoNormal, e.autoNormal);
    for (int k = 0; k < ZV_EVALUATOR_TARGETS; k++) {
        moveMapIn(ev.eval1D[k], e.eval1D[k]);
        moveMapIn(ev.eval2D[k], e.eval2D[k]);
    }
    xfer<false>(ev.grid1D, e.grid1D);
    xfer<false>(ev.grid2D, e.grid2D);
}

void evalMarks(ZVContext *g)
{
    ZVEvaluatorBits &eb = stateBits->evaluator;
    for (int k = 0; k < ZV_EVALUATOR_TARGETS; k++)
        markAll({eb.eval1D[k], eb.eval2D[k]}, eb.dirty, g);
    markAll({eb.grid1D, eb.grid2D}, eb.dirty, g);
    evaluatorEnableMarks(g);
}

// ---------------------------------------------------------------------------
// Fog and hints.

template <bool Save>
void fogFields(ZVContext *g, ZVAttribFogEntry &e)
{
    ZVFogState &f = g->fog;
    xfer<Save>(f.enable, e.enable);
    xfer<Save>(f.color, e.color);
    xfer<Save>(f.index, e.index);
    xfer<Save>(f.density, e.density);
    xfer<Save>(f.start, e.start);
    xfer<Save>(f.end, e.end);
    xfer<Save>(f.mode, e.mode);
}

void fogMarks(ZVContext *g)
{
    ZVFogBits &fb = stateBits->fog;
    markAll({fb.color, fb.index, fb.density, fb.start, fb.end, fb.mode, fb.enable}, fb.dirty, g);
}

template <bool Save>
void hintFields(ZVContext *g, ZVAttribHintEntry &e)
{
    // The entry has the same type as the live record, so a hint added to that record is saved and
    // restored without a change here. It still needs its own member in hintMarks to be marked.
    xfer<Save>(g->hint, e);
}

void hintMarks(ZVContext *g)
{
    ZVHintBits &hb = stateBits->hint;
    markAll({hb.perspectiveCorrection, hb.pointSmooth, hb.lineSmooth, hb.polygonSmooth, hb.fog,
             hb.clipVolumeClipping, hb.textureCompression, hb.generateMipmap},
            hb.dirty, g);
}

// ---------------------------------------------------------------------------
// Lighting: the record but the colour sum, and every light but its position
// as the application gave it.

template <bool Save>
void lightingFields(ZVContext *g, ZVAttribLightingEntry &e)
{
    ZVLightingState &l = g->lighting;
    xfer<Save>(l.lighting, e.lighting);
    xfer<Save>(l.colorMaterial, e.colorMaterial);
    xfer<Save>(l.shadeModel, e.shadeModel);
    xfer<Save>(l.colorMaterialMode, e.colorMaterialMode);
    xfer<Save>(l.colorMaterialFace, e.colorMaterialFace);
    xfer<Save>(l.ambient, e.ambient);
    xfer<Save>(l.diffuse, e.diffuse);
    xfer<Save>(l.specular, e.specular);
    xfer<Save>(l.emission, e.emission);
    xfer<Save>(l.shininess, e.shininess);
    xfer<Save>(l.indexes, e.indexes);
    xfer<Save>(l.lightModelAmbient, e.lightModelAmbient);
    xfer<Save>(l.lightModelLocalViewer, e.lightModelLocalViewer);
    xfer<Save>(l.lightModelTwoSide, e.lightModelTwoSide);
    xfer<Save>(l.lightModelColorControlEXT, e.lightModelColorControlEXT);
    // The slot holds room for ZV_MAX_LIGHTS whole records, although only lightCount of them are
    // copied. If the array could not be allocated, the fields above are still saved and restored
    // and only the lights are skipped.
    ZVLight *lights = Save ? slotArray(&e.light, sizeof(ZVLight) * ZV_MAX_LIGHTS) : e.light;
    for (int i = 0; lights && l.light && i < lightCount(g); i++) {
        GLfloat objectPosition[4];
        // The light is moved as one block, which on a pop would also replace objectPosition with
        // the saved one. Keeping it aside and writing it back leaves the live value as it was
        // before the pop. On a push the live light is not changed, so the write-back has no
        // effect.
        std::memcpy(objectPosition, l.light[i].objectPosition, sizeof objectPosition);
        xfer<Save>(l.light[i], lights[i]);
        std::memcpy(l.light[i].objectPosition, objectPosition, sizeof objectPosition);
    }
}

void lightingMarks(ZVContext *g)
{
    ZVLightingBits &lb = stateBits->lighting;
    markAll({lb.shadeModel, lb.colorMaterial, lb.lightModel, lb.material, lb.enable}, lb.dirty, g);
    for (int i = 0; lb.light && i < lightCount(g); i++) {
        ZVLightBits &b = lb.light[i];
        // Here the light's own dirty word is marked as if it were a member, together with its
        // fields, and all of them go with the group's dirty word.
        markAll({b.dirty, b.enable, b.ambient, b.diffuse, b.specular, b.position, b.attenuation, b.spot}, lb.dirty, g);
    }
}

// ---------------------------------------------------------------------------
// Line, list base, pixel mode, point.

template <bool Save>
void lineFields(ZVContext *g, ZVAttribLineEntry &e)
{
    // As with the hints, the whole record is one field, so entry and live record must be the same
    // type.
    xfer<Save>(g->line, e);
}

void lineMarks(ZVContext *g)
{
    ZVLineBits &lb = stateBits->line;
    markAll({lb.enable, lb.width, lb.stipple}, lb.dirty, g);
}

template <bool Save>
void listFields(ZVContext *g, ZVAttribListEntry &e)
{
    xfer<Save>(g->lists.listBase, e.base);
}

void listMarks(ZVContext *g)
{
    zvStateMark(stateBits->lists.listBase, stateBits->lists.dirty, g);
}

template <bool Save>
void pixelModeFields(ZVContext *g, ZVAttribPixelModeEntry &e)
{
    ZVPixelState &p = g->pixel;
    xfer<Save>(p.mapColor, e.mapColor);
    xfer<Save>(p.mapStencil, e.mapStencil);
    xfer<Save>(p.indexShift, e.indexShift);
    xfer<Save>(p.indexOffset, e.indexOffset);
    xfer<Save>(p.scale, e.scale);
    xfer<Save>(p.bias, e.bias);
    xfer<Save>(p.xZoom, e.xZoom);
    xfer<Save>(p.yZoom, e.yZoom);
    // The read buffer is saved with the pixel modes although its live value is kept in the buffer
    // group or in the framebuffer object bound for reading.
    bufferField<Save>(g, false, e.readBuffer);
}

void pixelModeMarks(ZVContext *g)
{
    ZVPixelBits &pb = stateBits->pixel;
    markAll({pb.transfer, pb.zoom}, pb.dirty, g);
    // The read buffer's member belongs to the buffer group, so it needs that group's dirty word
    // and a call separate from the pixel members.
    zvStateMark(stateBits->buffer.readBuffer, stateBits->buffer.dirty, g);
}

template <bool Save>
void pointFields(ZVContext *g, ZVAttribPointEntry &e)
{
    ZVPointState &p = g->point;
    xfer<Save>(p.pointSmooth, e.pointSmooth);
    xfer<Save>(p.size, e.size);
    xfer<Save>(p.pointSprite, e.pointSprite);
    xfer<Save>(p.coordReplacement, e.coordReplacement);
}

void pointMarks(ZVContext *g)
{
    ZVPointBits &pb = stateBits->point;
    markAll({pb.enableSmooth, pb.size, pb.enableSprite}, pb.dirty, g);
    for (ZVbitvalue &unit : pb.coordReplacement)
        zvStateMark(unit, pb.dirty, g);
}

// ---------------------------------------------------------------------------
// Polygon, polygon stipple, scissor.

template <bool Save>
void polygonFields(ZVContext *g, ZVAttribPolygonEntry &e)
{
    ZVPolygonState &p = g->polygon;
    xfer<Save>(p.cullFace, e.cullFace);
    xfer<Save>(p.cullFaceMode, e.cullFaceMode);
    xfer<Save>(p.frontFace, e.frontFace);
    xfer<Save>(p.frontMode, e.frontMode);
    xfer<Save>(p.backMode, e.backMode);
    xfer<Save>(p.polygonSmooth, e.polygonSmooth);
    xfer<Save>(p.polygonStipple, e.polygonStipple);
    xfer<Save>(p.polygonOffsetFill, e.polygonOffsetFill);
    xfer<Save>(p.polygonOffsetLine, e.polygonOffsetLine);
    xfer<Save>(p.polygonOffsetPoint, e.polygonOffsetPoint);
    xfer<Save>(p.offsetFactor, e.offsetFactor);
    xfer<Save>(p.offsetUnits, e.offsetUnits);
}

void polygonMarks(ZVContext *g)
{
    ZVPolygonBits &pb = stateBits->polygon;
    markAll({pb.enable, pb.offset, pb.mode, pb.stipple}, pb.dirty, g);
}

// The pattern is a group apart from the polygon modes: GL_POLYGON_BIT saves whether stippling is
// enabled, while the pattern itself is saved only under GL_POLYGON_STIPPLE_BIT.
template <bool Save>
void polygonStippleFields(ZVContext *g, ZVAttribPolygonStippleEntry &e)
{
    xfer<Save>(g->polygon.stipple, e.pattern);
    xfer<Save>(g->polygon.stippleUnknown, e.patternUnknown);
}

void polygonStippleMarks(ZVContext *g)
{
    zvStateMark(stateBits->polygon.stipple, stateBits->polygon.dirty, g);
}

template <bool Save>
void scissorFields(ZVContext *g, ZVAttribScissorEntry &e)
{
    ZVViewportState &v = g->viewport;
    // The enable group saves this flag as well, but the scissor box is saved only here.
    xfer<Save>(v.scissorTest, e.scissorTest);
    xfer<Save>(v.scissorX, e.scissorX);
    xfer<Save>(v.scissorY, e.scissorY);
    xfer<Save>(v.scissorW, e.scissorW);
    xfer<Save>(v.scissorH, e.scissorH);
}

void scissorMarks(ZVContext *g)
{
    ZVViewportBits &vb = stateBits->viewport;
    markAll({vb.enable, vb.scissor}, vb.dirty, g);
}

// ---------------------------------------------------------------------------
// Stencil.

template <bool Save>
void stencilFields(ZVContext *g, ZVAttribStencilEntry &e)
{
    ZVStencilState &s = g->stencil;
    xfer<Save>(s.stencilTest, e.stencilTest);
    xfer<Save>(s.clearValue, e.clearValue);
    xfer<Save>(s.writeMask, e.writeMask);
    xfer<Save>(s.buffers, e.buffers);
}

void stencilMarks(ZVContext *g)
{
    ZVStencilBits &sb = stateBits->stencil;
    markAll({sb.enable, sb.clearValue, sb.writeMask}, sb.dirty, g);
    // func and op are separate members for each entry of bufferRefs. They are all marked because
    // the restore replaces the whole buffers field at once.
    for (ZVStencilBufferRefBits &ref : sb.bufferRefs)
        markAll({ref.func, ref.op}, sb.dirty, g);
}

// ---------------------------------------------------------------------------
// Texture: the active unit, and per unit its environment, coordinate
// generation and enables with, for each of its five targets, a copy of the
// bound object (its name, hwid and parameters). A pop binds again the
// object of each saved name and gives it the saved parameters. A name that
// is gone, or that now names an object of another target, gives the
// target's default object, which keeps its own parameters.

// The unit's fields from its enables to its coordinate-generation modes.
constexpr size_t kUnitStateBegin = offsetof(ZVTextureUnit, enable1D);
// These bounds depend on the declaration order in ZVTextureUnit. A member declared from enable1D
// up to, but not including, savedObjects is copied as raw bytes by push and pop; one declared
// outside that range is not, unless the code below handles it by name.
constexpr size_t kUnitStateEnd = offsetof(ZVTextureUnit, savedObjects);
// An object's parameters, from the border colour to generateMipmap.
constexpr size_t kParamsBegin = offsetof(ZVTextureObject, borderColor);
// The same holds for ZVTextureObject: the range starts at borderColor and stops before
// keepOnRelease. Name, target and hwid are assigned one by one in textureSave.
constexpr size_t kParamsEnd = offsetof(ZVTextureObject, keepOnRelease);

void textureSave(ZVContext *g, ZVAttribTextureEntry &e)
{
    e.activeUnit = g->texture.activeUnit;
    ZVTextureUnit *saved = slotArray(&e.unit, sizeof(ZVTextureUnit) * ZV_MAX_TEXTURE_UNITS);
    for (GLuint u = 0; saved && u < zvTextureUnitCount(g); u++) {
        const ZVTextureUnit &live = g->texture.unit[u];
        ZVTextureUnit &s = saved[u];
        std::memcpy(reinterpret_cast<char *>(&s) + kUnitStateBegin,
                    reinterpret_cast<const char *>(&live) + kUnitStateBegin, kUnitStateEnd - kUnitStateBegin);
        // The entry stores no pointer to a bound object, just its name, target, hwid and
        // parameters. The application may delete the object before the pop, so textureRestore
        // looks it up again by name.
        for (int slot = 0; slot < ZV_TEXTURE_SLOT_COUNT; slot++) {
            *zvTextureUnitSlot(&s, slot) = nullptr;
            const ZVTextureObject *bound = *zvTextureUnitSlot(const_cast<ZVTextureUnit *>(&live), slot);
            ZVTextureObject &copy = s.savedObjects[slot];
            // Resetting the copy first clears what an earlier push left in this reused slot, in
            // the members that are not assigned below as well.
            copy = ZVTextureObject{};
            if (!bound)
                continue;
            copy.target = bound->target;
            copy.id = bound->id;
            copy.hwid = bound->hwid;
            std::memcpy(reinterpret_cast<char *>(&copy) + kParamsBegin,
                        reinterpret_cast<const char *>(bound) + kParamsBegin, kParamsEnd - kParamsBegin);
        }
    }
}

void textureRestore(ZVContext *g, ZVAttribTextureEntry &e)
{
    const ZVTextureUnit *saved = e.unit;
    // If the push could not allocate the unit array, the pop restores no unit and goes straight on
    // to the active unit, which the entry stores outside that array.
    for (GLuint u = 0; saved && u < zvTextureUnitCount(g); u++) {
        ZVTextureUnit &live = g->texture.unit[u];
        const ZVTextureUnit &s = saved[u];
        std::memcpy(reinterpret_cast<char *>(&live) + kUnitStateBegin,
                    reinterpret_cast<const char *>(&s) + kUnitStateBegin, kUnitStateEnd - kUnitStateBegin);
        for (int slot = 0; slot < ZV_TEXTURE_SLOT_COUNT; slot++) {
            const ZVTextureObject &copy = s.savedObjects[slot];
            const GLenum target = zvTextureSlotTarget(slot);
            ZVTextureObject *obj = zvStateTextureGet(target, copy.id);
            // The saved target is compared as well as the name, because a name may have been
            // deleted and then used for a texture of another kind. Say name 5 was a 2D texture at
            // the push and is a cube map now: the lookup result is rejected and name 0, the
            // default object, is taken instead.
            if (!obj || obj->target != copy.target)
                obj = zvStateTextureGet(target, 0);
            // With neither the named nor the default object to be had, this slot keeps its present
            // binding.
            if (!obj)
                continue;
            ZVTextureObject **bound = zvTextureUnitSlot(&live, slot);
            // A binding that is already right is left alone. A changed one goes through
            // zvTexturePoint, not a plain assignment to the slot.
            if (*bound != obj)
                zvTexturePoint(bound, obj);
            // Parameters that changed since the push go back, and the
            // object is sent again.
            if (obj->id == copy.id && std::memcmp(reinterpret_cast<char *>(obj) + kParamsBegin,
                                                  reinterpret_cast<const char *>(&copy) + kParamsBegin,
                                                  kParamsEnd - kParamsBegin) != 0) {
                // This writes to the object itself, not to a copy for this unit, so the restored
                // parameters apply wherever the object is bound. When the bytes already match, the
                // object is neither written nor marked, which spares an unchanged texture from
                // being sent again.
                std::memcpy(reinterpret_cast<char *>(obj) + kParamsBegin,
                            reinterpret_cast<const char *>(&copy) + kParamsBegin, kParamsEnd - kParamsBegin);
                zvBitsDirty(obj->objDirty, g->negBitId);
                // An object can be bound on several units at once, and its parameter bits are kept
                // per unit. They are therefore marked for every unit in use, not just for u.
                for (GLuint v = 0; v < zvTextureUnitCount(g); v++)
                    zvBitsDirty(obj->paramDirty[v], g->negBitId);
            }
        }
    }
    g->texture.activeUnit = e.activeUnit;
    // GL has a separate texture matrix stack for each unit. Changing the active unit while the
    // matrix mode is GL_TEXTURE changes which stack is current, so the selection is repeated once
    // activeUnit is set.
    zvStateTransformSelectCurrentStack(g);
}

template <bool Save>
void textureFields(ZVContext *g, ZVAttribTextureEntry &e)
{
    if constexpr (Save)
        textureSave(g, e);
    else
        textureRestore(g, e);
}

void textureMarks(ZVContext *g)
{
    ZVTextureBits &tb = stateBits->texture;
    // All units in use are marked, whether or not the pop changed them. The parameters of the
    // bound objects are not covered here; textureRestore marks those on the objects.
    for (GLuint u = 0; u < zvTextureUnitCount(g); u++)
        markAll({tb.enableBit[u], tb.bindingBit[u], tb.objectPlaneBit[u], tb.eyePlaneBit[u], tb.genModeBit[u],
                 tb.envBit[u]},
                tb.dirty, g);
}

// ---------------------------------------------------------------------------
// Transform: restoring the matrix mode selects its stack, so that the current
// stack follows it; a saved mode whose extension is off by now is left alone.

template <bool Save>
void transformFields(ZVContext *g, ZVAttribTransformEntry &e)
{
    ZVTransformState &t = g->transform;
    // The mode is read directly on a push but does not go through xfer, since the pop must not
    // simply write it back: zvStateTransformRestoreMatrixMode does that at the end of the
    // function.
    if (Save)
        e.matrixMode = t.matrixMode;
    // Each plane takes four doubles, 32 bytes. Planes and enables are separate allocations, and
    // the loop tests them separately, so if one fails the other is still saved and restored.
    GLdouble(*planes)[4] = Save ? slotArray(&e.clipPlane, sizeof(GLdouble) * 4 * ZV_MAX_CLIP_PLANES) : e.clipPlane;
    GLboolean *enables = Save ? slotArray(&e.clipEnable, ZV_MAX_CLIP_PLANES) : e.clipEnable;
    for (int i = 0; i < clipPlaneCount(g); i++) {
        if (planes && t.clipPlane)
            xfer<Save>(t.clipPlane[i], planes[i]);
        if (enables && t.clipEnable)
            xfer<Save>(t.clipEnable[i], enables[i]);
    }
    xfer<Save>(t.normalize, e.normalize);
    xfer<Save>(t.rescaleNormals, e.rescaleNormals);
    if (!Save)
        zvStateTransformRestoreMatrixMode(g, e.matrixMode);
}

void transformMarks(ZVContext *g)
{
    ZVTransformBits &tb = stateBits->transform;
    markAll({tb.matrixMode, tb.clipPlane, tb.enable}, tb.dirty, g);
}

// ---------------------------------------------------------------------------
// Viewport and depth range.

template <bool Save>
void viewportFields(ZVContext *g, ZVAttribViewportEntry &e)
{
    ZVViewportState &v = g->viewport;
    xfer<Save>(v.viewportX, e.viewportX);
    xfer<Save>(v.viewportY, e.viewportY);
    xfer<Save>(v.viewportW, e.viewportW);
    xfer<Save>(v.viewportH, e.viewportH);
    xfer<Save>(v.depthNear, e.depthNear);
    xfer<Save>(v.depthFar, e.depthFar);
}

void viewportMarks(ZVContext *g)
{
    ZVViewportBits &vb = stateBits->viewport;
    markAll({vb.viewport, vb.depth}, vb.dirty, g);
}

// ---------------------------------------------------------------------------
// The rows, in processing order.

struct AttribRow {
    GLbitfield bit;
    const char *emptyMessage;
    // Gives the address of the group's depth and not its value, so that push, pop and
    // zvStateAttribInit can change it through the row.
    uint32_t *(*depth)(ZVAttribState *a);
    // Save and restore work on the entry at the given slot and leave the depth alone. Moving the
    // depth is the caller's part: after the save in a push, before the restore in a pop.
    void (*save)(ZVContext *g, uint32_t slot);
    void (*restore)(ZVContext *g, uint32_t slot);
    void (*mark)(ZVContext *g);
};

// The stack and the functions are template arguments, so the lambdas need no captures and convert
// to the plain function pointers that AttribRow holds. Each row thus gets code for its own entry
// type behind one common signature.
template <auto Stack, auto Save, auto Restore, auto Mark>
constexpr AttribRow row(GLbitfield bit, const char *emptyMessage)
{
    return {bit,
            emptyMessage,
            [](ZVAttribState *a) -> uint32_t * { return &(a->*Stack).depth; },
            [](ZVContext *g, uint32_t slot) { Save(g, (g->attrib.*Stack).entries[slot]); },
            [](ZVContext *g, uint32_t slot) { Restore(g, (g->attrib.*Stack).entries[slot]); },
            Mark};
}

// A row whose fields move the same way in both directions: one field list,
// instantiated for the push and for the pop.
#define ZV_ATTRIB_FIELDS(fields) &fields<true>, &fields<false>

using A = ZVAttribState;

// The depth reset, the room check, push and pop all walk this table, so one new row brings a group
// into all four. A mask bit that no row names is stored with the mask but saves nothing.
const AttribRow rows[] = {
    row<&A::accumBufferStack, ZV_ATTRIB_FIELDS(accumFields), accumMarks>(
        GL_ACCUM_BUFFER_BIT, "glPopAttrib called with an empty accum buffer stack!"),
    row<&A::colorBufferStack, ZV_ATTRIB_FIELDS(colorBufferFields), colorBufferMarks>(
        GL_COLOR_BUFFER_BIT, "glPopAttrib called with an empty color buffer stack!"),
    row<&A::currentStack, ZV_ATTRIB_FIELDS(currentFields), currentMarks>(
        GL_CURRENT_BIT, "glPopAttrib called with an empty current stack!"),
    row<&A::depthBufferStack, ZV_ATTRIB_FIELDS(depthFields), depthMarks>(
        GL_DEPTH_BUFFER_BIT, "glPopAttrib called with an empty depth buffer stack!"),
    row<&A::enableStack, ZV_ATTRIB_FIELDS(enableFields), enableMarks>(
        GL_ENABLE_BIT, "glPopAttrib called with an empty enable stack!"),
    row<&A::evalStack, evalSave, evalRestore, evalMarks>(
        GL_EVAL_BIT, "glPopAttrib called with an empty eval stack!"),
    row<&A::fogStack, ZV_ATTRIB_FIELDS(fogFields), fogMarks>(
        GL_FOG_BIT, "glPopAttrib called with an empty fog stack!"),
    row<&A::hintStack, ZV_ATTRIB_FIELDS(hintFields), hintMarks>(
        GL_HINT_BIT, "glPopAttrib called with an empty hint stack!"),
    row<&A::lightingStack, ZV_ATTRIB_FIELDS(lightingFields), lightingMarks>(
        GL_LIGHTING_BIT, "glPopAttrib called with an empty lighting stack!"),
    row<&A::lineStack, ZV_ATTRIB_FIELDS(lineFields), lineMarks>(
        GL_LINE_BIT, "glPopAttrib called with an empty line stack!"),
    row<&A::listStack, ZV_ATTRIB_FIELDS(listFields), listMarks>(
        GL_LIST_BIT, "glPopAttrib called with an empty list stack!"),
    row<&A::pixelModeStack, ZV_ATTRIB_FIELDS(pixelModeFields), pixelModeMarks>(
        GL_PIXEL_MODE_BIT, "glPopAttrib called with an empty pixel mode stack!"),
    row<&A::pointStack, ZV_ATTRIB_FIELDS(pointFields), pointMarks>(
        GL_POINT_BIT, "glPopAttrib called with an empty point stack!"),
    row<&A::polygonStack, ZV_ATTRIB_FIELDS(polygonFields), polygonMarks>(
        GL_POLYGON_BIT, "glPopAttrib called with an empty polygon stack!"),
    row<&A::polygonStippleStack, ZV_ATTRIB_FIELDS(polygonStippleFields), polygonStippleMarks>(
        GL_POLYGON_STIPPLE_BIT, "glPopAttrib called with an empty polygon stipple stack!"),
    row<&A::scissorStack, ZV_ATTRIB_FIELDS(scissorFields), scissorMarks>(
        GL_SCISSOR_BIT, "glPopAttrib called with an empty scissor stack!"),
    row<&A::stencilStack, ZV_ATTRIB_FIELDS(stencilFields), stencilMarks>(
        GL_STENCIL_BUFFER_BIT, "glPopAttrib called with an empty stencil stack!"),
    row<&A::textureStack, ZV_ATTRIB_FIELDS(textureFields), textureMarks>(
        GL_TEXTURE_BIT, "glPopAttrib called with an empty texture stack!"),
    row<&A::transformStack, ZV_ATTRIB_FIELDS(transformFields), transformMarks>(
        GL_TRANSFORM_BIT, "glPopAttrib called with an empty transform stack!"),
    row<&A::viewportStack, ZV_ATTRIB_FIELDS(viewportFields), viewportMarks>(
        GL_VIEWPORT_BIT, "glPopAttrib called with an empty viewport stack!"),
};

#undef ZV_ATTRIB_FIELDS

// A push writes one entry into the stack of every row its mask names: each
// of those stacks must still have an unused entry below its end.
bool stacksHaveRoom(ZVAttribState *a, GLbitfield mask)
{
    // Two limits apply: the number of pushes, whatever their masks, and the depth of each stack
    // the mask names. With N standing for ZV_ATTRIB_STACK_DEPTH, a stack at depth N-2 accepts one
    // more entry and then stands at N-1, where the next push naming it is refused. A push with
    // mask 0 still uses up one level of pushDepth.
    if (a->pushDepth >= ZV_ATTRIB_STACK_DEPTH - 1)
        return false;
    for (const AttribRow &r : rows)
        if ((mask & r.bit) && *r.depth(a) >= ZV_ATTRIB_STACK_DEPTH - 1)
            return false;
    return true;
}

}  // namespace

// Frees nothing, so it is meant for a record that does not own any arrays yet. Run on one in use,
// it would drop the pointers it clears.
void zvStateAttribInit(ZVAttribState *attrib)
{
    attrib->pushDepth = 0;
    for (const AttribRow &r : rows)
        *r.depth(attrib) = 0;
    // The pointers cleared here are tested or freed before anything else is stored in them:
    // slotArray allocates only when it finds null, and evalSave begins by freeing the entry's old
    // copies.
    for (int i = 0; i < ZV_ATTRIB_STACK_DEPTH; i++) {
        attrib->enableStack.entries[i].clip = nullptr;
        attrib->enableStack.entries[i].light = nullptr;
        attrib->lightingStack.entries[i].light = nullptr;
        attrib->transformStack.entries[i].clipPlane = nullptr;
        attrib->transformStack.entries[i].clipEnable = nullptr;
        for (int k = 0; k < ZV_EVALUATOR_TARGETS; k++) {
            attrib->evalStack.entries[i].eval1D[k].coeff = nullptr;
            attrib->evalStack.entries[i].eval2D[k].coeff = nullptr;
        }
    }
}

// Frees the arrays kept in entry slots and the control-point copies of
// pushes still outstanding.
void zvStateAttribDestroy(ZVContext *ctx)
{
    ZVAttribState *a = &ctx->attrib;
    // Every slot is visited, not just those below the current depth, because a popped slot keeps
    // its arrays for the next push. Each pointer is cleared as it is freed, so a second call would
    // pass zvFree nothing but nulls, which it ignores.
    for (int i = 0; i < ZV_ATTRIB_STACK_DEPTH; i++) {
        ZVAttribEnableEntry &en = a->enableStack.entries[i];
        zvFree(en.clip);
        en.clip = nullptr;
        zvFree(en.light);
        en.light = nullptr;
        ZVAttribLightingEntry &l = a->lightingStack.entries[i];
        zvFree(l.light);
        l.light = nullptr;
        ZVAttribTransformEntry &t = a->transformStack.entries[i];
        zvFree(t.clipPlane);
        t.clipPlane = nullptr;
        zvFree(t.clipEnable);
        t.clipEnable = nullptr;
        freeEvalCopies(a->evalStack.entries[i]);
        ZVAttribTextureEntry &tx = a->textureStack.entries[i];
        zvFree(tx.unit);
        tx.unit = nullptr;
    }
}

void ZVAPIENTRY zvStatePushAttrib(GLbitfield mask)
{
    ZV_GET_CURRENT_OR_RETURN(g);
    ZV_BEGIN_END_CHECK(g, "glPushAttrib called in Begin/End");
    ZVAttribState *a = &g->attrib;
    // The check covers the whole mask before anything is written. A refused push therefore leaves
    // no group saved and pushDepth unchanged, and it needs no matching pop.
    if (!stacksHaveRoom(a, mask)) {
        ZV_STATE_ERROR(GL_STACK_OVERFLOW, "glPushAttrib called with a full stack!");
        return;
    }
    zvStateRunFlush(g);
    // The mask is kept because glPopAttrib takes no argument: this record is what tells the pop
    // which stacks to take an entry from.
    a->savedMasks[a->pushDepth++] = mask;
    for (const AttribRow &r : rows) {
        if (!(mask & r.bit))
            continue;
        // Depths differ between groups. After a push of GL_FOG_BIT | GL_LINE_BIT and a second one
        // of GL_LINE_BIT alone, pushDepth and the line depth are 2 while the fog depth is 1. The
        // first pop then restores line entry 1, and the second restores fog entry 0 and line entry
        // 0.
        uint32_t *depth = r.depth(a);
        r.save(g, *depth);
        ++*depth;
    }
    zvBitsDirty(stateBits->attrib.dirty, g->negBitId);
}

void ZVAPIENTRY zvStatePopAttrib(void)
{
    ZV_GET_CURRENT_OR_RETURN(g);
    ZV_BEGIN_END_CHECK(g, "glPopAttrib called in Begin/End");
    ZVAttribState *a = &g->attrib;
    if (a->pushDepth == 0) {
        ZV_STATE_ERROR(GL_STACK_UNDERFLOW, "glPopAttrib called with an empty stack!");
        return;
    }
    zvStateRunFlush(g);
    // pushDepth is lowered first because it counts the masks stored: at depth 2 the newest mask is
    // savedMasks[1].
    const GLbitfield mask = a->savedMasks[--a->pushDepth];
    for (const AttribRow &r : rows) {
        if (!(mask & r.bit))
            continue;
        uint32_t *depth = r.depth(a);
        // Each push raised the depths of exactly the rows its mask names, so matched pushes and
        // pops do not arrive here with 0. The test keeps the unsigned depth from wrapping to
        // 4294967295 and being used as an index. Rows handled earlier in the loop stay restored
        // when it returns.
        if (*depth == 0) {
            ZV_STATE_ERROR(GL_STACK_UNDERFLOW, "%s", r.emptyMessage);
            return;
        }
        // The depth names the next free entry, so it has to drop before the restore: from 2 to 1,
        // and entry 1 is read. Marking follows once the values are back, and it covers the group's
        // members without comparing old and new values.
        --*depth;
        r.restore(g, *depth);
        r.mark(g);
    }
    zvBitsDirty(stateBits->attrib.dirty, g->negBitId);
}

void zvStateAttribSwitch(ZVAttribBits *, const uint32_t *, ZVContext *fromCtx, ZVContext *toCtx)
{
    // This only reports. Neither context's stacks are copied, popped or cleared, and the function
    // has no result by which it could hold up the switch. One outstanding push in either context
    // is enough for the warning.
    if (fromCtx->attrib.pushDepth != 0 || toCtx->attrib.pushDepth != 0)
        zvWarning("Trying to switch contexts when the attribute stacks weren't empty.  Currently, this is not "
                  "supported.");
}
