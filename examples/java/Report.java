package shop;

import java.util.List;

public class Report {
    public static String table(List<String> names, List<Integer> counts) {
        StringBuilder out = new StringBuilder();
        out.append("Name       Count\n");
        for (int i = 0; i < names.size(); i++) {
            String name = names.get(i);
            int count = counts.get(i);
            out.append(String.format("%-10s %5d\n", name, count));
        }
        out.append("----------------\n");
        return out.toString();
    }
}
