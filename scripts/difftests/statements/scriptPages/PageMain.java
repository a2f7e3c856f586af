package scriptPages;

import scriptAPI.baseAPI.BaseUtil;

// Statements of int and long arithmetic on locals: chains of operators, constants on
// either side, shifts past the width, division and remainder at their edges, values
// read again after the statement that stores them.
public class PageMain {
    static int ints(int x, int y, int z) {
        int a = x, b = y, c = z, d = 0;
        for (int i = 0; i < 50; i++) {
            a = a * 31 + i;
            b ^= a >>> 3;
            c += (a & 1023) - (b % 13);
            d = 100 - a;
            d = (d << (i & 7)) - (7 >> i) + (c / -1);
            b = (a | 5) - (c ^ b) * (d & 255);
            c = 1 << i;
            c = c >> 3 >>> 1 << 2;
            a = a / ((b & 15) + 1) + a % -7;
            d = -2147483648 / -1 + (-2147483648 % -1) + d;
            x = y;
            y = x + z;
            z = 17;
            x = x - y - z;
        }
        return a + 3 * b + 5 * c + 7 * d + 11 * x + 13 * y + 17 * z;
    }

    static long longs(long x, long y, int n) {
        long a = x, b = y, c = 0, d = 1;
        for (int i = 0; i < 50; i++) {
            a = a * 6364136223846793005L + 1442695040888963407L;
            b ^= a >>> 17;
            c += (a & 1023L) - (b % 13L);
            d = 1000L - d * 3 + (a >> n) - (1L << i) + (b << 70);
            d = d / -1L + c / ((b & 7L) + 1L) + (-9223372036854775808L % -1L);
            x = y;
            y = x - a;
            n = n + 1;
            c = c >>> n;
        }
        return a ^ b ^ c ^ d ^ x ^ y;
    }

    public static void init() {
        BaseUtil.println("ints " + ints(1, 7, 0));
        BaseUtil.println("ints " + ints(-5, 2147483647, -2147483648));
        BaseUtil.println("longs " + longs(1L, 7L, 3));
        BaseUtil.println("longs " + longs(-9223372036854775807L, 123456789012345L, 63));
    }

    public static void run() {}

    public static String draw() {
        return null;
    }
}
