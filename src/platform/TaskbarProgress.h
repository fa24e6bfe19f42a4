#pragma once

// Progress shown on the program's button in the desktop's task bar or dock.
class TaskbarProgress {
public:
    virtual ~TaskbarProgress() = default;
    virtual void SetVisible(bool visible) = 0;
    // position out of maximum; both at least 0
    virtual void SetProgress(int position, int maximum) = 0;
    // Marks the progress as failed (drawing the user's attention) until cleared.
    virtual void SetError(bool error) = 0;
};
