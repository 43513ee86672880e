// Whole-image operations of the editor on plain pixels (premultiplied BGRA,
// rows top to bottom) and how the annotations move with them. Every buffer
// size is computed in 64 bits; an image whose buffer would not fit is
// refused (null), never allocated short.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "capture/editor/document.h"
#include "gfx/toast_image.h"

// width * height * bytesPerPixel + extra as a size, false when either side is
// below 1 or the result does not fit (nor, for bytes, in 32 bits when
// fitsDword asks so).
bool PixelBytes(int64_t width, int64_t height, int64_t extra, size_t& out, bool fitsDword = false);
// An image of w x h pixels (unset), or null when its buffer would not fit or
// cannot be had.
std::shared_ptr<ToastImage> AllocateImage(int64_t w, int64_t h);
// Whether img holds exactly width * height pixels with both sides above 0.
bool ImageIsWhole(const ToastImage& img);

// The image turned by 90 degrees, clockwise when right; null when refused.
std::shared_ptr<ToastImage> RotatePixels(const ToastImage& img, bool right);
// The pixels of (left, top) w x h, which must lie inside; null when refused.
std::shared_ptr<ToastImage> CropPixels(const ToastImage& img, int left, int top, int w, int h);
// The image without rows (horizontal) or columns a..b-1; null when refused.
std::shared_ptr<ToastImage> CutPixels(const ToastImage& img, bool horizontal, int a, int b);

// The crop box of a rectangle in image pixels: floor of the minima, ceiling
// of the maxima, clamped to the image; false when either side is 3 pixels or
// less or it is the whole image.
bool CropBox(ShotRect r, int imageWidth, int imageHeight, int& left, int& top, int& w, int& h);

// Moves an annotation with the pixels of a turn of a W x H image; bounds
// gives an annotation's box (text boxes need measuring).
void RotateAnnotation(Annotation& a, bool right, int oldWidth, int oldHeight, const ShotRect& bounds);
// Shifts every coordinate and stroke point.
void ShiftAnnotation(Annotation& a, float dx, float dy);
// Moves an annotation along the axis of a removed band a..b (horizontal:
// y); a sticker moves as a whole by its centre.
void CutAnnotation(Annotation& a, bool horizontal, int from, int to);
// The strip mapping: v - band from b on, else min(v, a).
float CutMap(float v, int a, int b);
// An angle brought into (-pi, pi].
float WrapAngle(float angle);
