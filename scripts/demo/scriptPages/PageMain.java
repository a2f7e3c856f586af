package scriptPages;

import scriptAPI.baseAPI.BaseUtil;

// A small demo page: counts frames and prints a line for each.
public class PageMain {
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
        BaseUtil.println(line);
        return line;
    }
}
