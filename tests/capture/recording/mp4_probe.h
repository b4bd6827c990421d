#pragma once

#include <QImage>
#include <QString>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// What a test needs to know of an MP4 file, read back with FFmpeg.
struct Mp4Facts {
    bool opened = false;
    QString videoCodec; // "h264"
    int profile = -1; // 100 for High
    int width = 0;
    int height = 0;
    std::int64_t videoPackets = 0;
    std::int64_t lastVideoPts = -1; // in frames of 1 / fps
    double videoSeconds = 0; // up to the end of the last picture
    double durationSeconds = 0;
    QString audioCodec; // "aac" when there is sound
    int audioRate = 0;
    int audioChannels = 0;
};

Mp4Facts probeMp4(const QString& path);

// The seconds of sound the first sound stream decodes to; 0 without one.
double soundSeconds(const QString& path);
// A stretch of silence in a file's sound, in seconds; `end` is -1 for one
// that lasts to the end.
struct Silence {
    double start = 0, end = -1;
};
// What ffmpeg's silencedetect (-50 dB for 0.05 s or more) finds in the
// file's sound. Throws std::runtime_error when ffmpeg cannot read it.
std::vector<Silence> silences(const QString& path);
// "0.000-1.250 s, 3.100 s-" for messages.
std::string describe(const std::vector<Silence>& silences);

// The decoded pictures of the video stream, as RGB, with their times in seconds.
std::vector<QImage> decodeFrames(const QString& path, std::vector<double>* seconds = nullptr);
// Hands each decoded picture with its time in seconds to `look`, one at a
// time; returns how many there were.
int forEachFrame(const QString& path, const std::function<void(const QImage&, double)>& look);

// The permission bits of a file or folder (st_mode & 07777); -1 when it is not there.
int fileMode(const QString& path);
