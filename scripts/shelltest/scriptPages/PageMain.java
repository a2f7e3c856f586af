package scriptPages;

import scriptAPI.baseAPI.BaseUtil;

// The shell's test game: reports each entry point, and fails in its second draw.
public class PageMain {
    static int inits;
    static int runs;
    static int draws;

    static {
        BaseUtil.println("clinit");
    }

    public static void init() {
        inits++;
        BaseUtil.println("init " + inits);
    }

    public static void run() {
        runs++;
        BaseUtil.println("run " + runs);
    }

    public static String draw() {
        draws++;
        if (draws == 2) {
            String text = "abc";
            text.substring(5);
        }
        BaseUtil.println("draw " + draws);
        return "drawn " + draws;
    }
}
