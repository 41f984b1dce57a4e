package shop;

import java.util.List;

public class Summary {
    // Same layout as the report table, kept in step by hand.
    public static String table(List<String> names, List<Integer> counts) {
        StringBuilder out = new StringBuilder();
        out.append("Item       Total\n");
        for (int i = 0; i < names.size(); i++) {
            String name = names.get(i);
            int count = counts.get(i);
            out.append(String.format("%-10s %5d\n", name, count));
        }
        out.append("================\n");
        return out.toString();
    }
}
