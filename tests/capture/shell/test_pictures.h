#pragma once

// Pictures the run tests hand the plug-in and read back from what it hands the host.

#include <QtGui/QImage>

#include <string>

// A PNG of noise, which takes a while to decode and to encode again: noise does not compress.
std::string writeNoise(const std::string& path, int width, int height);

// The raw picture handed to the host ("QIMG" header, premultiplied ARGB rows);
// null unless the file holds exactly what its header says.
QImage readRawPicture(const std::string& path);
