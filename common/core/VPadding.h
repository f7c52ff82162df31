#pragma once

// Four-sided padding in pixels (left, top, right, bottom); 0 by default.
// Assigning one integer sets all four sides.
class VPadding
{
public:
    VPadding() = default;
    VPadding(int left, int top, int right, int bottom) : mLeft(left), mTop(top), mRight(right), mBottom(bottom) {}
    VPadding(const VPadding&) = default;
    VPadding& operator=(const VPadding&) = default;
    VPadding& operator=(int all)
    {
        mLeft = mTop = mRight = mBottom = all;
        return *this;
    }

    int left() const { return mLeft; }
    int top() const { return mTop; }
    int right() const { return mRight; }
    int bottom() const { return mBottom; }
    void setLeft(int value) { mLeft = value; }
    void setTop(int value) { mTop = value; }
    void setRight(int value) { mRight = value; }
    void setBottom(int value) { mBottom = value; }

private:
    int mLeft = 0;
    int mTop = 0;
    int mRight = 0;
    int mBottom = 0;
};
