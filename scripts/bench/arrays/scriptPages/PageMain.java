package scriptPages;

import scriptAPI.baseAPI.BaseUtil;

// Array reads and writes: a sieve and a prefix sum.
public class PageMain {
    public static void init() {
        int n = 2000000;
        long total = 0;
        for (int round = 0; round < 6; round++) {
            byte[] composite = new byte[n];
            int primes = 0;
            for (int i = 2; i < n; i++) {
                if (composite[i] == 0) {
                    primes++;
                    for (int j = i + i; j < n; j += i) composite[j] = 1;
                }
            }
            int[] prefix = new int[n];
            for (int i = 1; i < n; i++) prefix[i] = prefix[i - 1] + composite[i];
            total += primes + prefix[n - 1];
        }
        BaseUtil.println("arrays " + total);
    }

    public static void run() {}

    public static String draw() {
        return null;
    }
}
