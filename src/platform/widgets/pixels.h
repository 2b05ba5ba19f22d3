// Mivonel — a picture compiled into the program as its pixels.
#pragma once

namespace platform {

// The pixels as a QImage holds them (the format is a QImage::Format), rows of bytesPerLine bytes.
struct Pixels
{
    int width;
    int height;
    int bytesPerLine;
    int format;
    const unsigned char* data;
};

// One drawing, rendered for scale 1 and for scale 2.
struct Picture
{
    Pixels single;
    Pixels twice;
};

} // namespace platform
