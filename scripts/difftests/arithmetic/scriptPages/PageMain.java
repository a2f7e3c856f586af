package scriptPages;

import scriptAPI.baseAPI.BaseUtil;

// Integer and long arithmetic, shifts, casts, comparisons, loops and switches.
public class PageMain {
    static int seed = 12345;

    static void show(String label, int value) {
        BaseUtil.println(label + " = " + value);
    }

    static void showLong(String label, long value) {
        BaseUtil.println(label + " = " + value);
    }

    static int next() {
        seed = seed * 1103515245 + 12345;
        return (seed >>> 16) & 0x7fff;
    }

    static int classify(int n) {
        switch (n) {
            case 0: return 100;
            case 1: return 101;
            case 2: return 102;
            case 3: return 103;
            case 5: return 105;
            default: return -1;
        }
    }

    static int sparse(int n) {
        switch (n) {
            case -1000: return 1;
            case 7: return 2;
            case 4096: return 3;
            case 1 << 20: return 4;
            default: return 0;
        }
    }

    public static void init() {
        int max = 2147483647;
        int min = -2147483648;
        show("max + 1", max + 1);
        show("min - 1", min - 1);
        show("65536 * 65536", 65536 * 65536);
        show("46341 * 46341", 46341 * 46341);
        show("-7 / 2", -7 / 2);
        show("-7 % 2", -7 % 2);
        show("7 % -3", 7 % -3);
        show("min / -1", min / -1);
        show("min % -1", min % -1);
        show("-8 >>> 28", -8 >>> 28);
        show("-8 >> 28", -8 >> 28);
        show("1 << 33", 1 << 33);
        show("0xF0 & 0x3C", 0xF0 & 0x3C);
        show("0xF0 | 0x3C", 0xF0 | 0x3C);
        show("0xF0 ^ 0x3C", 0xF0 ^ 0x3C);
        show("~5", ~5);
        show("-min", -min);
        show("(byte) 130", (byte) 130);
        show("(short) 40000", (short) 40000);
        show("(int) 5000000000L", (int) 5000000000L);

        long big = 9223372036854775807L;
        showLong("big + 1", big + 1);
        showLong("3 * 2^40", 3L * (1L << 40));
        showLong("-1L >>> 60", -1L >>> 60);
        showLong("-16L >> 2", -16L >> 2);
        showLong("1L << 65", 1L << 65);
        showLong("-9L / 4", -9L / 4);
        showLong("-9L % 4", -9L % 4);
        showLong("int to long", (long) min);
        show("long compare", (big > 0L ? 1 : 0) + (5L < 4L ? 10 : 20));

        int sum = 0;
        long product = 1;
        for (int i = 1; i <= 20; i++) {
            sum += i * i;
            product *= i;
        }
        show("sum of squares", sum);
        showLong("20!", product);

        int hash = 0;
        for (int i = 0; i < 1000; i++) {
            hash = hash * 31 + next();
        }
        show("hash", hash);

        String cases = "";
        for (int i = -1; i < 7; i++) cases = cases + classify(i) + ",";
        BaseUtil.println("table switch " + cases);
        BaseUtil.println("lookup switch " + sparse(-1000) + sparse(7) + sparse(4096) + sparse(1 << 20) + sparse(8));

        int countdown = 10;
        int steps = 0;
        while (countdown != 0) {
            countdown = countdown % 2 == 0 ? countdown / 2 : countdown - 1;
            steps++;
        }
        show("steps", steps);
        boolean flag = steps > 3 && sum < 3000 || hash == 0;
        show("flag", flag ? 1 : 0);
    }

    static int frame;
    static long acc;

    public static void run() {
        frame++;
        acc = acc * 3 + frame;
    }

    public static String draw() {
        BaseUtil.println("frame " + frame + " acc " + acc);
        return null;
    }
}
