package scriptPages;

import scriptAPI.extAPI.ExtAPI;

// Calls the text layout methods the way a game does, so that tests can check what each
// call takes and answers.
public class TextCalls {
    public static String[] wrap(String text, int width, int startX) {
        return ExtAPI.split(text, width, startX);
    }

    public static String[] cut(String text, String separator) {
        return ExtAPI.split(text, separator);
    }

    public static String[] cutKeeping(String text, String separator, boolean dropEmpty) {
        return ExtAPI.split(text, separator, dropEmpty);
    }
}
