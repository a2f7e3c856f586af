package scriptPages;

import scriptAPI.baseAPI.BaseInput;

// Calls every input API method the way a game does, so that tests can check what each
// call pops and pushes.
public class InputCalls {
    public static void numericKeys(boolean numeric) {
        BaseInput.setIsNumSoftKey(numeric);
    }

    // The three key queries and the three mouse queries, packed: 1 per key pressed, then
    // the mouse x, y and wheel.
    public static int[] keysAndMouse(int key) {
        int pressed = 0;
        if (BaseInput.isSingleKeyPressed(key)) pressed++;
        if (BaseInput.isSteadyKeyPressed(key)) pressed++;
        if (BaseInput.isRepeatedKeyPressed(key)) pressed++;
        return new int[] {pressed, BaseInput.getMouseX(), BaseInput.getMouseY(), BaseInput.getMouseWheelPos()};
    }

    public static boolean pointer(int mask, int x, int y, int w, int h) {
        return BaseInput.isPointerAction(mask, x, y, w, h);
    }

    public static boolean point(int mask, int x, int y, int w, int h) {
        return BaseInput.isPointAction(mask, x, y, w, h);
    }

    public static int x() {
        return BaseInput.getPointX();
    }

    public static int y() {
        return BaseInput.getPointY();
    }

    public static void clear() {
        BaseInput.clearState();
        BaseInput.clearKeyEvent();
    }

    public static void reset() {
        BaseInput.resetPointer();
    }

    public static int[] release() {
        return BaseInput.getPointReleasePos();
    }

    public static void ask(String name, String title, String text, int max, int limit, boolean secret) {
        BaseInput.showText(name, title, text, 0, 1, max, limit, secret);
    }

    public static void askWithMode(int mode, String name, String title, String text, int max, int limit) {
        BaseInput.showText(mode, name, title, text, 0, 1, max, limit, false);
    }

    public static String answer(String name) {
        return BaseInput.getText(name);
    }

    public static String answerOr(String name, String fallback) {
        return BaseInput.getText(name, fallback);
    }

    public static void forget(String name) {
        BaseInput.clearText(name);
    }

    public static void forgetAll() {
        BaseInput.clearText();
    }
}
