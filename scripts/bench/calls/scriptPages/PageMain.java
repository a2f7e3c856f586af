package scriptPages;

import scriptAPI.baseAPI.BaseUtil;

// Static calls and recursion.
public class PageMain {
    static int fib(int n) {
        return n < 2 ? n : fib(n - 1) + fib(n - 2);
    }

    static int add(int a, int b) {
        return a + b;
    }

    public static void init() {
        int f = fib(30);
        int s = 0;
        for (int i = 0; i < 10000000; i++) s = add(s, i);
        BaseUtil.println("calls " + f + " " + s);
    }

    public static void run() {}

    public static String draw() {
        return null;
    }
}
