package scriptPages;

import scriptAPI.baseAPI.BaseIO;
import scriptAPI.baseAPI.BaseInput;
import scriptAPI.baseAPI.BasePaint;
import scriptAPI.baseAPI.BaseRes;
import scriptAPI.baseAPI.BaseUtil;
import scriptAPI.extAPI.ExtAPI;
import scriptAPI.extAPI.KXQRIOSAPI;

// The demo: over a tile map that drifts right and back, a walker that heads for where the
// screen was last touched; a title, a greeting and a paragraph of Chinese and Latin text
// wrapped to the screen; a visit count kept in the record store across runs; a badge painted
// once into an image and drawn with each flip; a spinning coin, an animation from the
// bundle's resources played as a sprite; a button that asks the player's name in a
// text-entry dialog; background music, and a sound effect on every tap. The platform SDK
// starts with the game: once it is up its login page shows over the game, and once logged in
// a button pays through its pay page; a start that gets no answer says so.
public class PageMain {
    static final int FRAMES_PER_SECOND = 60;
    static final int FIRST_FRAMES_SHOWN = 3;
    static final int BUTTON_W = 200;
    static final int BUTTON_H = 56;
    // The coin's animation resource: one series of eight frames, its base point at the
    // bottom centre of a 48 x 48 box.
    static final int COIN_ANIMATION = 2;
    static final String STORE = "demo";
    static final int VISITS_RECORD = 1;
    static final int LINE_HEIGHT = 22;
    static final String PARAGRAPH = "Tap the button to enter your name. 点按钮输入你的名字，"
            + "stage 会在下一帧向你问好。Below, one badge drawn with each flip, 每次翻转画一个徽章。";
    // The map (40 x 20 tiles of 32 pixels) and the walker's animation, two frames whose base
    // point is at the feet.
    static final int MAP = 6;
    static final int WALKER_ANIMATION = 5;
    static final int WALKER_STEP = 2;
    // The map drifts one pixel a frame, this many frames each way.
    static final int DRIFT_FRAMES = 240;
    // The SDK: how long its start may take before the game says it got no answer, and its
    // button, above the coin.
    static final int SDK_WAIT_FRAMES = 2 * FRAMES_PER_SECOND;
    static final int SDK_BUTTON_FROM_BOTTOM = 160;
    static final int SDK_BUTTON_H = 48;
    static final int SDK_STARTING = 0;
    static final int SDK_READY = 1;
    static final int SDK_LOGGED_IN = 2;
    static final int SDK_NO_ANSWER = 3;

    // Where the walker is heading, in map pixels.
    static int targetX = 160;
    static int targetY = 200;

    static int frame;
    static int width;
    static int height;
    static String name = "";
    static int visits;
    static String[] lines;
    static int sdk = SDK_STARTING;
    static boolean loginShown;
    static int payments;

    public static void init() {
        // The screen target's clip starts as the whole screen.
        int[] clip = BasePaint.getClip();
        width = clip[2];
        height = clip[3];

        BasePaint.createImage("badge", 48, 48, true);
        BasePaint.setCurGraphics("badge");
        BasePaint.setColor(0x2060C0);
        BasePaint.fillRect(0, 0, 48, 48);
        BasePaint.setColor(0xFFD040);
        BasePaint.fillRect(8, 8, 32, 32);
        BasePaint.setColor(0xC02020);
        BasePaint.fillRect(8, 8, 16, 16);
        BasePaint.resetCurGraphics();

        // The map, with the walker among its actors.
        BaseRes.newMap("world", MAP, 0, 0);
        BaseRes.resetLayer("world");
        if (BaseRes.newSprite("walker", WALKER_ANIMATION, targetX, targetY) == 0) {
            BaseRes.playSprite("walker", 0, -1);
            BaseRes.addToLayer("world", 0, "walker", 0);
        }

        // The coin stands in the bottom-right corner and spins for ever.
        if (BaseRes.newSprite("coin", COIN_ANIMATION, coinX(), coinY()) == 0) {
            BaseRes.playSprite("coin", 0, -1);
        }
        visits = countVisit();
        lines = ExtAPI.split(PARAGRAPH, width - 40, 0);
        BaseRes.playSound("theme.ogg", -1);
        BaseUtil.println("stage demo: init " + width + "x" + height);
        BaseUtil.println("visit " + visits);
        KXQRIOSAPI.initializeKX();
    }

    // The SDK's state as the game sees it, polled every frame.
    static int sdkState() {
        if (KXQRIOSAPI.getInitSDK() != 1) {
            return frame > SDK_WAIT_FRAMES ? SDK_NO_ANSWER : SDK_STARTING;
        }
        return KXQRIOSAPI.getLoginState() == 1 ? SDK_LOGGED_IN : SDK_READY;
    }

    static String sdkText() {
        if (sdk == SDK_READY) {
            return "SDK: ready, not logged in";
        }
        if (sdk == SDK_LOGGED_IN) {
            return KXQRIOSAPI.getLoginType() == 1 ? "SDK: logged in (game account)" : "SDK: logged in";
        }
        if (sdk == SDK_NO_ANSWER) {
            return "SDK: no answer from the SDK server (network failure)";
        }
        return "SDK: starting...";
    }

    static int sdkButtonY() {
        return height - SDK_BUTTON_FROM_BOTTOM;
    }

    static boolean onSdkButton(int x, int y) {
        return (sdk == SDK_READY || sdk == SDK_LOGGED_IN) && x >= buttonX() && x <= buttonX() + BUTTON_W
                && y >= sdkButtonY() && y <= sdkButtonY() + SDK_BUTTON_H;
    }

    // Shows the login page once the SDK is up, and logs in again or pays on the button.
    static void runSdk(int x, int y) {
        int now = sdkState();
        if (now != sdk) {
            sdk = now;
            BaseUtil.println(sdkText());
        }
        if (sdk == SDK_READY && !loginShown) {
            loginShown = true;
            KXQRIOSAPI.loginKX();
        } else if (onSdkButton(x, y)) {
            if (sdk == SDK_LOGGED_IN) {
                payments++;
                KXQRIOSAPI.startPay("stage demo order " + payments);
            } else {
                KXQRIOSAPI.loginKX();
            }
        }
    }

    // Reads the count of earlier runs from the record store, adds this one and saves it.
    static int countVisit() {
        BaseIO.openRms(STORE);
        int count = 0;
        if (BaseIO.isRecordExist(STORE, VISITS_RECORD)) {
            BaseIO.openDis(BaseIO.getRecord(STORE, VISITS_RECORD), "visits");
            count = BaseIO.readInt("visits");
            BaseIO.closeDis("visits");
        }
        count++;
        BaseIO.openDos("visits");
        BaseIO.writeInt("visits", count);
        BaseIO.setRecord(STORE, VISITS_RECORD, BaseIO.dos2DataArray("visits"));
        BaseIO.closeDos("visits");
        BaseIO.closeRms(STORE);
        return count;
    }

    static int buttonX() {
        return width - BUTTON_W - 20;
    }

    static int coinX() {
        return width - 60;
    }

    static int coinY() {
        return height - 40;
    }

    static boolean onButton(int x, int y) {
        return x >= buttonX() && x <= buttonX() + BUTTON_W && y >= 20 && y <= 20 + BUTTON_H;
    }

    // One step of the walker towards the target.
    static int stepTowards(int from, int to) {
        if (to > from + WALKER_STEP) {
            return from + WALKER_STEP;
        }
        if (to < from - WALKER_STEP) {
            return from - WALKER_STEP;
        }
        return to;
    }

    public static void run() {
        frame++;
        BaseRes.runSprite("coin");
        BaseRes.runMap("world", (frame / DRIFT_FRAMES) % 2 == 0 ? 2 : 1, 1, 0);
        BaseRes.runActLayer("world");
        int[] released = BaseInput.getPointReleasePos();
        if (released[0] >= 0) {
            BaseRes.playEffectSound("tap.wav");
        }
        if (released[0] >= 0 && released[1] >= 0) {
            targetX = released[0] + BaseRes.getMapOffX("world");
            targetY = released[1] + BaseRes.getMapOffY("world");
        }
        BaseRes.moveSprite("walker", stepTowards(BaseRes.getSpriteX("walker"), targetX),
                stepTowards(BaseRes.getSpriteY("walker"), targetY));
        if (onButton(released[0], released[1])) {
            BaseInput.showText("name", "What is your name?", name, 0, 1, 12, 0, false);
        }
        runSdk(released[0], released[1]);
        String typed = BaseInput.getText("name", "");
        if (!typed.equals(name)) {
            name = typed;
            BaseUtil.println("name: " + name);
        }
    }

    public static String draw() {
        BasePaint.setClip(0, 0, width, height);
        BasePaint.setColor(0x101828);
        BasePaint.fillRect(0, 0, width, height);
        BaseRes.drawMap("world");
        BaseRes.drawActLayer("world", width, height);
        BasePaint.setClip(0, 0, width, height);

        BasePaint.setFont(0, 28);
        BasePaint.setColor(0xFFFFFF);
        BasePaint.drawString("stage demo", 20, 16, 0);
        BasePaint.resetDefaultFont();

        String greeting = name.length() == 0 ? "Hello, stranger!" : "Hello, " + name + "!";
        BasePaint.setColor(0xFFD040);
        BasePaint.drawString(greeting, 20, 60, 0);

        BasePaint.setColor(0xC0C8D8);
        for (int i = 0; i < lines.length && i < 4; i++) {
            BasePaint.drawString(lines[i], 20, 96 + i * LINE_HEIGHT, 0);
        }
        BasePaint.setColor(0x80E0A0);
        BasePaint.drawString("Visit " + visits, 20, 96 + 4 * LINE_HEIGHT, 0);
        BasePaint.setColor(sdk == SDK_NO_ANSWER ? 0xF08060 : 0xA0C8FF);
        BasePaint.drawString(sdkText(), 20, 96 + 5 * LINE_HEIGHT, 0);

        int x = 20 + frame % 60;
        for (int flip = 0; flip < 4; flip++) {
            BasePaint.drawImage("badge", x + flip * 64, height - 100, flip, 0);
        }

        BaseRes.drawSprite("coin", 0);

        BasePaint.setColor(0x3080F0);
        BasePaint.fillRect(buttonX(), 20, BUTTON_W, BUTTON_H);
        BasePaint.setColor(0xFFFFFF);
        BasePaint.drawRect(buttonX(), 20, BUTTON_W, BUTTON_H);
        BasePaint.drawString("Your name", buttonX() + 16, 36, 0);
        if (sdk == SDK_READY || sdk == SDK_LOGGED_IN) {
            BasePaint.setColor(0x208050);
            BasePaint.fillRect(buttonX(), sdkButtonY(), BUTTON_W, SDK_BUTTON_H);
            BasePaint.setColor(0xFFFFFF);
            BasePaint.drawRect(buttonX(), sdkButtonY(), BUTTON_W, SDK_BUTTON_H);
            BasePaint.drawString(sdk == SDK_LOGGED_IN ? "Pay" : "Log in", buttonX() + 16, sdkButtonY() + 12, 0);
        }

        // The first frames and then one a second, so a run without a window shows it is alive.
        if (frame <= FIRST_FRAMES_SHOWN || frame % FRAMES_PER_SECOND == 0) {
            BaseUtil.println("frame " + frame + ", " + greeting);
        }
        return greeting;
    }
}
