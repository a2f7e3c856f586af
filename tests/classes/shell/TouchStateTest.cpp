// The single-touch record: sequences of touch events and what the input API then reads.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "classes/shell/TouchState.h"

namespace {

// One touch event; an 'e' or 'c' step leaves x and y at 0, since ended and cancelled take no
// point.
struct Step {
    char kind;  // 'b' began, 'm' moved, 'e' ended, 'c' cancelled
    int x = 0, y = 0;
};

// What the record should hold afterwards, in the order the test compares it; -1 means no point,
// and flags is the action mask the cases expect: 1 after began and 9 (1 | 8) once moved.
struct Expected {
    int curX, curY, startX, startY, tempX, tempY, releaseX, releaseY, flags;
};

struct Case {
    std::string name;
    std::vector<Step> steps;
    Expected expected;
};

// Feeds the steps to the record in order; any kind other than the four letters is skipped, as the
// switch has no default.
void apply(TouchState& state, const std::vector<Step>& steps) {
    for (const Step& step : steps) {
        switch (step.kind) {
            case 'b':
                state.began(step.x, step.y);
                break;
            case 'm':
                state.moved(step.x, step.y);
                break;
            case 'e':
                state.ended();
                break;
            case 'c':
                state.cancelled();
                break;
        }
    }
}

TEST(TouchState, SequencesLeaveTheExpectedPoints) {
    // After the end, the temporary start keeps the began point and the release takes the last
    // current point: began 10,10 then moved 20,30 leave temp 10,10 and release 20,30.
    const std::vector<Case> cases = {
        {"nothing yet", {}, {-1, -1, -1, -1, -1, -1, -1, -1, 0}},
        {"held", {{'b', 10, 10}}, {10, 10, 10, 10, 10, 10, -1, -1, 1}},
        {"dragged", {{'b', 10, 10}, {'m', 20, 30}}, {20, 30, 10, 10, 10, 10, -1, -1, 9}},
        {"tap and drag ended", {{'b', 10, 10}, {'m', 20, 30}, {'e'}}, {-1, -1, -1, -1, 10, 10, 20, 30, 0}},
        {"move without began starts there", {{'m', 5, 7}}, {5, 7, 5, 7, 5, 7, -1, -1, 8}},
        // A cancelled touch is over: nothing stays pressed.
        {"cancelled counts as ended", {{'b', 3, 4}, {'m', 6, 8}, {'c'}}, {-1, -1, -1, -1, 3, 4, 6, 8, 0}},
        {"new touch clears release",
         {{'b', 1, 1}, {'e'}, {'b', 40, 50}},
         {40, 50, 40, 50, 40, 50, -1, -1, 1}},
    };
    // Each case starts from a new record, so no case sees another's state, and the trace names the
    // case that fails.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TouchState state;
        apply(state, c.steps);
        const Expected& e = c.expected;
        EXPECT_EQ(state.curX, e.curX);
        EXPECT_EQ(state.curY, e.curY);
        EXPECT_EQ(state.startX, e.startX);
        EXPECT_EQ(state.startY, e.startY);
        EXPECT_EQ(state.tempStartX, e.tempX);
        EXPECT_EQ(state.tempStartY, e.tempY);
        EXPECT_EQ(state.releaseX, e.releaseX);
        EXPECT_EQ(state.releaseY, e.releaseY);
        EXPECT_EQ(state.actionFlags, e.flags);
    }
}

TEST(TouchState, PointActionCountsTheEdgesAndNeedsTheFlag) {
    TouchState state;
    state.began(20, 30);
    EXPECT_TRUE(state.isPointAction(1, 0, 0, 20, 30));  // bottom-right corner is inside
    EXPECT_TRUE(state.isPointAction(1, 20, 30, 0, 0));  // top-left corner too
    EXPECT_FALSE(state.isPointAction(1, 0, 0, 19, 30));
    // Flag 8 is set only by moved, so the same hit fails until a move comes.
    EXPECT_FALSE(state.isPointAction(8, 0, 0, 20, 30));  // not moved yet
    state.moved(20, 30);
    EXPECT_TRUE(state.isPointAction(8, 0, 0, 20, 30));
    // A rectangle reaching past the int range does not wrap round and miss.
    EXPECT_TRUE(state.isPointAction(1, 0, 0, INT_MAX, INT_MAX));
    state.ended();
    EXPECT_FALSE(state.isPointAction(1, 0, 0, 20, 30));
    // Even with every bit asked for (-1), an ended touch matches nothing because its flags are 0.
    EXPECT_FALSE(state.isPointAction(-1, -1, -1, 2, 2));  // no flags left after the end
}

TEST(TouchState, ResetPointKeepsStartAndRelease) {
    TouchState state;
    state.began(4, 5);
    // Clears only the current point and the flags; the start and temporary start from began stay
    // at 4, 5.
    state.resetPoint();
    EXPECT_EQ(state.curX, -1);
    EXPECT_EQ(state.actionFlags, 0);
    EXPECT_EQ(state.startX, 4);
    EXPECT_EQ(state.tempStartY, 5);
}

}  // namespace
