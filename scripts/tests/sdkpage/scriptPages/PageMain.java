package scriptPages;

import scriptAPI.baseAPI.BasePaint;
import scriptAPI.baseAPI.BaseUtil;
import scriptAPI.extAPI.KXQRIOSAPI;

// A game that starts the platform SDK on its first frame, shows the login page once the SDK
// is up, and says "frame <n>" on every frame, so that a run's output shows whether its frames
// keep coming while a page is up. Its frames paint the screen blue.
public class PageMain {
    static final int BLUE = 0x3050C0;

    static int frame;
    static boolean loginShown;

    public static void init() {
        KXQRIOSAPI.initializeKX();
    }

    public static void run() {
        frame++;
        BaseUtil.println("frame " + frame);
        if (KXQRIOSAPI.getInitSDK() == 1 && !loginShown) {
            loginShown = true;
            KXQRIOSAPI.loginKX();
        }
    }

    public static String draw() {
        int[] clip = BasePaint.getClip();
        BasePaint.setColor(BLUE);
        BasePaint.fillRect(0, 0, clip[2], clip[3]);
        return "";
    }
}
