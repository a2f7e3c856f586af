package scriptPages;

import scriptAPI.baseAPI.BaseUtil;

// Start-up only: the time every other benchmark is measured above.
public class PageMain {
    public static void init() {
        BaseUtil.println("empty");
    }

    public static void run() {}

    public static String draw() {
        return null;
    }
}
