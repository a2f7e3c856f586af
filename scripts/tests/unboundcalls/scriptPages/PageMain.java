package scriptPages;

import scriptAPI.baseAPI.BaseUtil;

// Calls String and StringBuilder methods the engine does not implement (append of a char and
// of a boolean among them), in init and in every frame, and says how far each method got. The
// other methods give one result of each kind, for the script machine's tests.
public class PageMain {
    static int frame;

    public static void init() {
        StringBuilder sb = new StringBuilder("init");
        sb.append('c');
        boolean flag = true;
        String s = "a" + flag + "b";
        BaseUtil.println("init: " + sb.toString() + " " + s);
        BaseUtil.println("init end");
    }

    public static void run() {
        frame++;
        StringBuilder sb = new StringBuilder("run");
        sb.append('c');
        boolean flag = frame % 2 == 0;
        String s = "a" + flag + "b";
        BaseUtil.println("run " + frame + ": " + sb.toString() + " " + s);
        BaseUtil.println("run " + frame + " end");
    }

    public static String draw() {
        return "";
    }

    // The builder the call returns is the receiver itself: "d" lands in sb.
    static String chained() {
        StringBuilder sb = new StringBuilder("x");
        sb.append('c').append("d");
        return sb.toString();
    }

    static String replaced() {
        return "abc".replace('a', 'z');
    }

    static char charAt() {
        return "abc".charAt(1);
    }

    static boolean isEmpty() {
        return "abc".isEmpty();
    }

    static int builderLength() {
        return new StringBuilder("abc").length();
    }

    static String cleared() {
        StringBuilder sb = new StringBuilder("kept");
        sb.setLength(0);
        return sb.toString();
    }
}
