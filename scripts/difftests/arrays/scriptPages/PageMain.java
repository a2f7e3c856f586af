package scriptPages;

import scriptAPI.baseAPI.BaseUtil;

// Typed arrays: narrowing stores, nested arrays, string arrays and lengths.
public class PageMain {
    static int[][] grid;
    static String[] names = {"zero", "one", "two"};

    static int sum(int[] values) {
        int total = 0;
        for (int i = 0; i < values.length; i++) total += values[i];
        return total;
    }

    public static void init() {
        byte[] bytes = new byte[4];
        bytes[0] = (byte) 300;
        bytes[1] = (byte) 255;
        bytes[2] = 127;
        bytes[3] += 1;
        BaseUtil.println("bytes " + bytes[0] + " " + bytes[1] + " " + bytes[2] + " " + bytes[3]);
        short[] shorts = {(short) 70000, -1, 32767};
        BaseUtil.println("shorts " + shorts[0] + " " + shorts[1] + " " + shorts[2] + " " + shorts.length);
        long[] longs = new long[3];
        longs[1] = 1L << 40;
        longs[2] = longs[1] * 3;
        BaseUtil.println("longs " + longs[0] + " " + longs[1] + " " + longs[2]);
        boolean[] flags = new boolean[2];
        flags[1] = true;
        BaseUtil.println("flags " + (flags[0] ? 1 : 0) + (flags[1] ? 1 : 0));

        int[] squares = new int[10];
        for (int i = 0; i < squares.length; i++) squares[i] = i * i;
        BaseUtil.println("sum " + sum(squares));

        grid = new int[3][4];
        for (int r = 0; r < 3; r++)
            for (int c = 0; c < 4; c++) grid[r][c] = r * 10 + c;
        BaseUtil.println("grid " + grid.length + "x" + grid[0].length + " " + grid[2][3] + " " + sum(grid[1]));

        int[][] ragged = new int[3][];
        ragged[0] = new int[1];
        ragged[2] = new int[] {5, 6, 7};
        BaseUtil.println("ragged " + (ragged[1] == null ? "null" : "set") + " " + ragged[2].length + " " + ragged[2][1]);

        long[][][] cube = new long[2][3][4];
        cube[1][2][3] = 99L;
        BaseUtil.println("cube " + cube.length + cube[1].length + cube[1][2].length + " " + cube[1][2][3]);

        String[] words = new String[3];
        words[0] = "alpha";
        words[2] = names[2];
        BaseUtil.println("words " + words[0] + " " + (words[1] == null ? "-" : words[1]) + " " + words[2] + " " + names.length);
        String[][] table = {{"a", "b"}, {"c"}};
        BaseUtil.println("table " + table[0][1] + table[1][0] + table.length + table[1].length);
        int[] copy = squares;
        copy[0] = 42;
        BaseUtil.println("alias " + squares[0]);
        elementsFromExpressions();
    }

    // Elements read and written with worked-out indexes and values.
    static void elementsFromExpressions() {
        int[] prefix = new int[12];
        byte[] marks = new byte[12];
        short[] halves = new short[12];
        for (int i = 2; i < 12; i += 3) marks[i] = 1;
        for (int i = 1; i < 12; i++) prefix[i] = prefix[i - 1] + marks[i] * i;
        for (int i = 0; i < 12; i++) halves[i] = (short) (prefix[11 - i] * 3000 - i);
        BaseUtil.println("prefix " + prefix[11] + " " + prefix[5] + " " + halves[0] + " " + halves[11]);
        int[] order = {3, 0, 2, 1};
        int[] picked = new int[4];
        for (int i = 0; i < 4; i++) picked[order[i]] = order[order[i]] * 10 + i;
        BaseUtil.println("picked " + picked[0] + " " + picked[1] + " " + picked[2] + " " + picked[3]);
        int k = 0;
        int[] steps = new int[6];
        steps[k] = k++ + 5;
        steps[k++] = steps[0] * 2;
        steps[k] = (k = 4) + steps[1];
        steps[k] = k > 3 ? steps[2] - 1 : steps[3] + 1;
        steps[5] = steps[steps.length - 2] << 2;
        BaseUtil.println("steps " + steps[0] + " " + steps[1] + " " + steps[2] + " " + steps[3] + " " + steps[4] + " " + steps[5] + " " + k);
        int[] first = {7, 8};
        int[] other = {9, 10};
        int[] current = first;
        current[1] = (current = other)[0] + current[1];
        BaseUtil.println("swap " + first[0] + " " + first[1] + " " + other[0] + " " + other[1]);
        byte[] wrapped = new byte[3];
        for (int i = 0; i < 3; i++) wrapped[i] = (byte) (wrapped[(i + 2) % 3] + 100 + i);
        BaseUtil.println("wrapped " + wrapped[0] + " " + wrapped[1] + " " + wrapped[2]);
    }

    public static void run() {
        int[] row = grid[0];
        for (int i = 0; i < row.length; i++) row[i] += i;
    }

    public static String draw() {
        BaseUtil.println("row " + grid[0][0] + "," + grid[0][1] + "," + grid[0][2] + "," + grid[0][3]);
        return null;
    }
}
