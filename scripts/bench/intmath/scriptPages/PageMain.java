package scriptPages;

import scriptAPI.baseAPI.BaseUtil;

// Integer arithmetic in a tight loop.
public class PageMain {
    public static void init() {
        int a = 1, b = 7, c = 0;
        for (int i = 0; i < 60000000; i++) {
            a = a * 31 + i;
            b ^= a >>> 3;
            c += (a & 1023) - (b % 13);
        }
        BaseUtil.println("intmath " + a + " " + b + " " + c);
    }

    public static void run() {}

    public static String draw() {
        return null;
    }
}
