// What shows one candy on screen. The board's view attaches one to each candy it draws and is
// told when the candy's kind, state or badge changes, so it can swap the frame and the badge.
#pragma once

class Candy;

class CandyView {
public:
    virtual ~CandyView() = default;
    virtual void candyTypeChanged(const Candy& candy) = 0;
    virtual void candyCountChanged(const Candy& candy) = 0;
};
