package scriptPages;

import scriptAPI.baseAPI.BaseUtil;

// Calls between script classes: recursion, static fields shared across classes,
// initialiser order, long and many-parameter calls.
public class PageMain {
    static int calls;

    static int fib(int n) {
        calls++;
        return n < 2 ? n : fib(n - 1) + fib(n - 2);
    }

    static int ackermann(int m, int n) {
        if (m == 0) return n + 1;
        if (n == 0) return ackermann(m - 1, 1);
        return ackermann(m - 1, ackermann(m, n - 1));
    }

    static long power(long base, int exponent) {
        if (exponent == 0) return 1L;
        long half = power(base, exponent / 2);
        return exponent % 2 == 0 ? half * half : half * half * base;
    }

    static int many(int a, long b, int c, String d, long e, int f) {
        return a + (int) b + c + d.length() + (int) e + f;
    }

    static int depth(int n) {
        return n == 0 ? 0 : 1 + depth(n - 1);
    }

    static boolean isEven(int n) {
        return n == 0 ? true : Helper.isOdd(n - 1);
    }

    public static void init() {
        BaseUtil.println("init starts; Helper.counter = " + Helper.counter);
        BaseUtil.println("fib(18) = " + fib(18) + " after " + calls + " calls");
        BaseUtil.println("ackermann(2, 3) = " + ackermann(2, 3));
        BaseUtil.println("depth(2000) = " + depth(2000));
        BaseUtil.println("3^39 = " + power(3L, 39));
        BaseUtil.println("many = " + many(1, 2L, 3, "four", 5L, 6));
        BaseUtil.println("isEven(7) = " + (isEven(7) ? 1 : 0) + ", isEven(10) = " + (isEven(10) ? 1 : 0));
        Helper.bump(5);
        Other.bump();
        BaseUtil.println("shared counter = " + Helper.counter + " seen by Other as " + Other.read());
        BaseUtil.println("total " + Helper.total + " label " + Helper.label);
        Helper.nothing();
    }

    public static void run() {
        Helper.bump(1);
    }

    public static String draw() {
        BaseUtil.println("counter " + Helper.counter);
        return "x";
    }
}

class Helper {
    static int counter = 10;
    static long total;
    static String label;

    static {
        BaseUtil.println("Helper initialised");
        total = 1L << 35;
        label = "helper";
    }

    static boolean isOdd(int n) {
        return n == 0 ? false : PageMain.isEven(n - 1);
    }

    static void bump(int by) {
        counter += by;
        total += by;
    }

    static void nothing() {}
}

class Other {
    static {
        BaseUtil.println("Other initialised");
    }

    static void bump() {
        Helper.counter++;
    }

    static int read() {
        return Helper.counter;
    }
}
