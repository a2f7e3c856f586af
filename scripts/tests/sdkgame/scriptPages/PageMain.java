package scriptPages;

import scriptAPI.baseAPI.BasePaint;
import scriptAPI.baseAPI.BaseUtil;
import scriptAPI.extAPI.KXQRIOSAPI;

// A game that runs with the platform SDK from its first frame, as a game does: it starts the
// SDK, shows the login page once the SDK is up, pays once logged in, and polls the SDK every
// frame, printing each change of what it sees ("sdk <init> <state> <type> <user> <session>
// frame <n>"). Its frames paint the screen green, so that a page over the game shows.
public class PageMain {
    static final int GREEN = 0x30A050;

    static int frame;
    static String seen = "";
    static boolean loginShown;
    static boolean paid;

    // The game's passport check, given before the first frame.
    public static void passport(String template) {
        KXQRIOSAPI.receivePpAndConfig(template);
    }

    public static void init() {
        KXQRIOSAPI.initializeKX();
        BaseUtil.println("sdkgame: init");
    }

    public static void run() {
        frame++;
        int init = KXQRIOSAPI.getInitSDK();
        int state = KXQRIOSAPI.getLoginState();
        if (init == 1 && !loginShown) {
            loginShown = true;
            KXQRIOSAPI.loginKX();
        }
        if (state == 1 && !paid) {
            paid = true;
            KXQRIOSAPI.startPay("sdkgame order 1");
        }
        String session = KXQRIOSAPI.getSessionId().length() > 0 ? "session" : "none";
        String now = "sdk " + init + " " + state + " " + KXQRIOSAPI.getLoginType() + " " + KXQRIOSAPI.getUserName()
                + " " + session;
        if (!now.equals(seen)) {
            seen = now;
            BaseUtil.println(now + " frame " + frame);
        }
    }

    public static String draw() {
        int[] clip = BasePaint.getClip();
        BasePaint.setColor(GREEN);
        BasePaint.fillRect(0, 0, clip[2], clip[3]);
        return seen;
    }
}
