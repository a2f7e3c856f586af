package scriptPages;

import scriptAPI.baseAPI.BaseUtil;

// Calls String and StringBuilder methods the engine does not implement (append of a char and
// of a boolean among them, static ones too), in init and in every frame, and says how far each
// method got. The other methods give one result of each kind, for the script machine's tests.
public class PageMain {
    static int frame;
    static String[] parts = {"a", "b"};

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
        BaseUtil.println("run " + frame + " static: " + staticCalls());
        BaseUtil.println("run " + frame + " end");
    }

    // Static String methods, called far more often than the stack has room for: each call
    // takes its arguments and leaves null. Says how many of the results were null.
    static int staticCalls() {
        char[] chars = "ab".toCharArray();
        int nulls = 0;
        for (int i = 0; i < 100000; i++) {
            String.join(",", parts);
            if (String.join(",", parts) == null) nulls++;
            if (String.copyValueOf(chars) == null) nulls++;
        }
        return nulls;
    }

    static String joined() {
        return String.join(",", parts);
    }

    static String copied() {
        return String.copyValueOf("ab".toCharArray());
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
