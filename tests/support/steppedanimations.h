#pragma once

#include <QAnimationDriver>

// While it lives, every animation of the process (QML's included) moves only when the test
// steps it, so a test can look at each frame of a transition however slow the machine.
class SteppedAnimations : public QAnimationDriver
{
public:
    SteppedAnimations() { install(); }
    ~SteppedAnimations() override { uninstall(); }
    SteppedAnimations(const SteppedAnimations &) = delete;
    SteppedAnimations &operator=(const SteppedAnimations &) = delete;

    qint64 elapsed() const override { return m_now; }
    // Moves the animations on by `ms`.
    void step(qint64 ms)
    {
        m_now += ms;
        advance();
    }

private:
    qint64 m_now = 0;
};
