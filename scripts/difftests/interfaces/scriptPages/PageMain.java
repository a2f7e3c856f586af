package scriptPages;

import scriptAPI.baseAPI.BaseUtil;

// Static members of interfaces: calls through interface method references (recursive
// ones and calls between interfaces), constants javac inlines, and static fields the
// interface's initialiser sets, with the moment that initialiser runs.
public class PageMain {
    public static void init() {
        BaseUtil.println("init starts; SIDES = " + Shape.SIDES + ", NAME = " + Shape.NAME);
        BaseUtil.println("twice(21) = " + Shape.twice(21));
        BaseUtil.println("AREA = " + Shape.AREA + ", SCALE = " + Shape.SCALE);
        BaseUtil.println("factorial(12) = " + Shape.factorial(12) + ", big = " + Shape.big(3L, 40));
        BaseUtil.println("longest = " + Shape.longest("ab", "abc") + ", " + Shape.longest("xyz", null));
        BaseUtil.println("isEven(9) = " + (Parity.isEven(9) ? 1 : 0) + ", isEven(12) = "
                         + (Parity.isEven(12) ? 1 : 0));
        Shape.TABLE[1] += 40;
        BaseUtil.println("TABLE = " + Shape.TABLE[0] + " " + Shape.TABLE[1] + " " + Shape.TABLE.length);
        Shape.note();
        BaseUtil.println("sum = " + Shape.sum(1, 2L, "three", 4));
    }

    public static void run() {
        BaseUtil.println("run: " + Shape.twice(Shape.AREA));
    }

    public static String draw() {
        return null;
    }
}

interface Shape {
    int SIDES = 4;
    String NAME = "square";
    int READY = Log.note("Shape initialised");
    int AREA = twice(SIDES) * 3;
    long SCALE = (long) factorial(5) << 33;
    int[] TABLE = {1, 2, 3};

    static int twice(int n) {
        return n * 2;
    }

    static int factorial(int n) {
        return n <= 1 ? 1 : n * factorial(n - 1);
    }

    static long big(long base, int exponent) {
        return exponent == 0 ? 1L : base * big(base, exponent - 1);
    }

    static String longest(String a, String b) {
        if (b == null) return a;
        return a.length() >= b.length() ? a : b;
    }

    static void note() {
        Log.note("note from Shape, READY = " + READY);
    }

    static int sum(int a, long b, String c, int d) {
        return a + (int) b + c.length() + d;
    }
}

interface Parity {
    static boolean isEven(int n) {
        return n == 0 || Odd.isOdd(n - 1);
    }
}

interface Odd {
    static boolean isOdd(int n) {
        return n != 0 && Parity.isEven(n - 1);
    }
}

class Log {
    static int note(String text) {
        BaseUtil.println(text);
        return 1;
    }
}
