package scriptPages;

import scriptAPI.baseAPI.BaseUtil;

// Static fields of this class and another.
public class PageMain {
    static int counter;
    static long sum;

    public static void init() {
        for (int i = 0; i < 20000000; i++) {
            counter++;
            sum += counter;
            Totals.count += counter & 7;
        }
        BaseUtil.println("fields " + counter + " " + sum + " " + Totals.count);
    }

    public static void run() {}

    public static String draw() {
        return null;
    }
}
class Totals {
    static int count;
}
