#pragma once

#include <QString>

// How long a watched file must keep still before it is taken, from WatchQuietSeconds.
struct QuietTime {
    qint64 ms = 0;
    QString note; // why the value given was not taken as it is; empty when it was
};

constexpr int MinQuietSeconds = 1;
constexpr int MaxQuietSeconds = 86400;

QuietTime QuietTimeOf(int seconds);
