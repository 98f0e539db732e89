// The page built as App builds it, through its one composition (createPageStores and the
// hooks of ui/src/page), with only the part a test looks at drawn.
import { act, render } from '@testing-library/react';
import { useState, type ComponentType } from 'react';
import { createPageStores, type PageStores } from '../../../ui/src/page/pageStores';
import { useApiKey, type ApiKey } from '../../../ui/src/storage/useApiKey';

export interface PagePartProps {
  apiKey: ApiKey;
  stores: PageStores;
}

/**
 * Draws `Part` over the page's stores, built once with the key `storedKey`; `prepare` sees them
 * before the first draw (to spy on a hand-over, say).
 */
export function renderPagePart(
  storedKey: string,
  Part: ComponentType<PagePartProps>,
  prepare: (stores: PageStores) => void = () => {},
) {
  function Page() {
    const apiKey = useApiKey(storedKey);
    const [stores] = useState(() => {
      const built = createPageStores({ currentKey: apiKey.current });
      prepare(built);
      return built;
    });
    return <Part apiKey={apiKey} stores={stores} />;
  }
  return render(<Page />);
}

/** Lets answers and deliveries that are already due be applied. */
export const settle = () => act(() => new Promise((resolve) => setTimeout(resolve, 0)));
