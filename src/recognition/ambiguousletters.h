#pragma once

// Letters the templates cannot tell apart on their own (capital I and small
// l, 0 and 6 against o), settled by the height of their stem where the
// line told it, and by their place in the word.

#include <QChar>
#include <QString>

// A stem the line's letters told to be a capital I or a small l by its
// height: every face draws the l as tall as its ascenders (b, d, h, k) and
// the I as low as its flat-topped capitals. They stand in the text read
// until the ambiguous letters are settled.
constexpr char16_t StemToldI = 0xE0A0;
constexpr char16_t StemToldL = 0xE0A1;

// Whether c is a stem that may be a capital I or a small l.
bool isAmbiguousStem(QChar c);

// The text of a line with its ambiguous letters settled and the stems told
// by height (StemToldI, StemToldL) written as the letters they are.
QString settleAmbiguousLetters(QString text);
