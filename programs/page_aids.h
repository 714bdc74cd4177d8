// The page's aids' exports (page_aids.cpp): how WebFoundAt packs where the last match shows,
// one field of WebFoundFieldMask bits for each, at these shifts (the page reads them from its table).
#pragma once

enum WebFoundField : int { WebFoundLength = 0, WebFoundColumn = 8, WebFoundRow = 16, WebFoundWrapped = 24 };
constexpr int WebFoundFieldMask = 0xff;
