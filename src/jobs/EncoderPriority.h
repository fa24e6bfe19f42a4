#pragma once

class MediaEncoder;

// Gives the encoder the priority of the "Priority:" box at this position; a position outside
// the list leaves the priority as it was.
void ApplyPriority(MediaEncoder& encoder, int priorityPosition);
