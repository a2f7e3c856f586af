package scriptPages;

import scriptAPI.baseAPI.BaseUtil;

// Long arithmetic in a tight loop.
public class PageMain {
    public static void init() {
        long a = 1L, b = 7L, c = 0L;
        for (int i = 0; i < 40000000; i++) {
            a = a * 6364136223846793005L + 1442695040888963407L;
            b ^= a >>> 17;
            c += (a & 1023L) - (b % 13L);
        }
        BaseUtil.println("longmath " + a + " " + b + " " + c);
    }

    public static void run() {}

    public static String draw() {
        return null;
    }
}
