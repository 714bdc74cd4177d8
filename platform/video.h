// Video BIOS (interrupt 10h) and the VGA adapter of the emulated PC.
#pragma once
#include <cstdint>

void BiosSetVideoMode(uint8_t mode);                 // function 00h; bit 7 clear clears the screen
void BiosSetCursorShape(uint8_t start, uint8_t end); // function 01h
void HideCursor();                                   // start line 20h, end line 00h
void ShowCursor();                                   // start line 06h, end line 07h
const uint8_t* BiosGraphicsFont8x8();                // function 1130h, selector 01h: 256 x 8 bytes
bool InVerticalRetrace();                            // bit 3 of input status register 3DAh

// The default 256-colour DAC palette, 6-bit values, as a mode set loads it.
extern const uint8_t DefaultPalette[256][3];
