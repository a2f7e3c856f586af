package scriptPages;

import scriptAPI.baseAPI.BaseUtil;

// The demo game: shows what the engine can do so far. It starts, counts its frames and
// reports the first few and then one a second (60 frames).
public class PageMain {
    static final int FRAMES_PER_SECOND = 60;
    static final int FIRST_FRAMES_SHOWN = 3;

    static int frame;
    static long total;
    static String greeting;

    public static void init() {
        greeting = "stage demo";
        BaseUtil.println(greeting + ": init");
    }

    public static void run() {
        frame++;
        total += frame;
    }

    public static String draw() {
        String line = "frame " + frame + ", running total " + total;
        if (frame <= FIRST_FRAMES_SHOWN || frame % FRAMES_PER_SECOND == 0) {
            BaseUtil.println(line);
        }
        return line;
    }
}
