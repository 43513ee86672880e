// The editor's style record on plain values: its text form, the numbers of
// a record read the way older copies wrote them, the sliders' value lists,
// and which fields a selected annotation takes from a style or gives to it.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "capture/editor/document.h"

// The 22 fields joined by commas ("%d,%g,...,%ls,..."), no blanks.
std::wstring FormatToolStyle(const ToolStyle& style);
// Reads a record into target: false (target unchanged) with fewer than 9
// pieces; 14 pieces fill the badge group, 22 the shape and marker group;
// numbers are clamped to their ranges.
bool ParseToolStyle(const std::wstring& text, ToolStyle& target);

// The leading integer of a piece as _wtoi reads it (blanks, a sign, digits;
// 0 when there is none), clamped to 32 bits.
int32_t StyleInt(const std::wstring& piece);
// The leading number of a piece as _wtof reads it (0 when there is none);
// fallback for "nan", "inf" and values beyond a float.
float StyleFloat(const std::wstring& piece, float fallback);

// The options-row sliders: 0 width, 1 highlighter width, 2 highlighter
// opacity, 3 head size, 4 text size, 5 badge size, 6 border width, 7 block
// size. Empty for another index.
const std::vector<float>& SliderValues(int index);
constexpr int kSliderCount = 8;
// The style field a slider shows.
float SliderFieldValue(const ToolStyle& style, int index);
// The entry nearest to value (the first of equally near ones).
int NearestSliderEntry(const std::vector<float>& values, float value);

// Whether two annotations look the same as far as a style can change them.
bool SameStyleFields(const Annotation& a, const Annotation& b);

// The style takes over a selected annotation's values.
void PickUpStyleFrom(const Annotation& a, ToolStyle& style);
// A selected annotation takes a whole style (a preset), by kind.
void ApplyStyleTo(const ToolStyle& style, Annotation& a);

// What the style setters set.
enum class NumberStyleField { Numbering, NumberColor, BorderColor, BorderWidth, BadgeSize };
enum class ShapeStyleField { Corners, Fill, ShapeKind, Sides };
enum class HighlightField { Color, Width, Opacity };

// "Preset %d aplicado" and its siblings; slot counts from 0.
std::wstring PresetAppliedText(int slot);
std::wstring PresetSavedText(int slot);
std::wstring PresetReplacedText(int slot);
constexpr int kPresetCount = 5;
