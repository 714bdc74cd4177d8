// The text console with keyboard and delay, as the program sees it (CRT-style services).
#pragma once
#include <cstddef>
#include <cstdint>
#include "short_string.h"

extern uint8_t CurrentAttribute;  // used for every cell the console writes or clears

void ConsoleReset();  // the attribute as at power-on (07h); MachineReset calls it
void ConsoleStart();
void ConsoleClose();  // program end: flushes and acts on a break request still pending
void ClearScreen();
void ClearToLineEnd();
void MoveCursor(uint8_t column, uint8_t row);  // 1-based; outside the window it is ignored
void SetForeground(uint8_t colour);
void SetBackground(uint8_t colour);
void WriteText(const uint8_t* text, std::size_t length);
template <std::size_t N>
void WriteText(const ShortString<N>& text) { WriteText(text.Chars, text.Length); }
void NewLine();
bool KeyWaiting();
uint8_t NextKey();
void WaitMilliseconds(uint16_t count);

// Used by the platform's own devices: takes waiting host input into the keyboard buffer.
void KeyboardPump();
