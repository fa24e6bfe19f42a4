#pragma once

#include "app/AppServices.h"
#include "platform/FFDecoder.h"
#include "platform/FFFrameDecoder.h"
#include "platform/LibburnBurner.h"
#include "support/FakeMessageBoxes.h"
#include "support/TestServices.h"

#include <QStringList>

// What the window tests give the main window: recorded message boxes and the real decoders.
// Tests add the seams they look at.
inline AppServices TestServices(FakeMessageBoxes& boxes) {
    AppServices services;
    services.messageBoxes = &boxes;
    services.decoderFactory = &FFDecoder::Create;
    services.frameDecoderFactory = &FFFrameDecoder::Create;
    services.burnerFactory = [] { return CreateLibburnBurner(); };
    return services;
}
