import { useEffect, useState } from 'react';
import { CreateTab } from './create/CreateTab';
import { AboutDialog } from './dialogs/AboutDialog';
import { LicensesDialog } from './dialogs/LicensesDialog';
import { MenuList } from './dialogs/MenuList';
import { SettingsDialog } from './dialogs/SettingsDialog';
import { useMenuDialogs } from './dialogs/useMenuDialogs';
import { Header } from './frame/Header';
import { KeyNotice } from './frame/KeyNotice';
import { Tabs } from './frame/Tabs';
import { useFrame } from './frame/useFrame';
import { useKeyNotice } from './frame/useKeyNotice';
import { ManageDialogs } from './manage/ManageDialogs';
import { ManageTab } from './manage/ManageTab';
import { createPageStores } from './page/pageStores';
import { usePage, usePageSettingsDialog } from './page/usePage';

interface AppProps {
  /** The API key the secret store held at start ("" when none). */
  storedApiKey: string;
}

/**
 * The root view. It composes the page for the life of the page: the stores built once by
 * `createPageStores` (the key, the Settings dialog, the runners and the log, the stored
 * folders, the publish outcome and the two tabs' stores, with the hand-overs between them
 * wired there) and started by its one effect, the views `usePage` and `usePageSettingsDialog`
 * draw from them, and the frame:
 * - `stores.apiKey`: the key for every command and every blank test (already trimmed), the
 *   Settings field's text, the key's settling and whether the service refuses it.
 * - `page.create.cards` and `page.manage`: each tab's cards get everything they draw through
 *   these, the runners (`TaskRunner`: state, progress, log, error, logRef and the six
 *   operations) and the Selections card's log included; `RunnerStatus` and `LogBox` draw them.
 * - `stores.settingsDialog.show()` for anything that opens Settings, `frame.closeMenu()` for the menu.
 */
export function App({ storedApiKey }: AppProps) {
  const frame = useFrame();
  const [stores] = useState(() => createPageStores({ storedApiKey }));
  useEffect(() => stores.start(), [stores]);
  const notice = useKeyNotice(stores.apiKey);
  const page = usePage(stores);
  const { manage, create } = page;
  const settingsDialog = usePageSettingsDialog(stores);
  const openSettings = stores.settingsDialog.show;
  const menu = useMenuDialogs();
  const licensesContent = menu.licenses.content;

  return (
    <main className="container">
      <Header
        menuOpen={frame.menuOpen}
        onToggleMenu={frame.toggleMenu}
        menuList={
          <MenuList onClose={frame.closeMenu} onSettings={openSettings} onAbout={menu.openAbout} />
        }
      />
      <Tabs current={frame.currentTab} onSelect={frame.selectTab} />
      {notice && <KeyNotice kind={notice} onOpenSettings={openSettings} />}
      {frame.currentTab === 'create' ? (
        <CreateTab cards={create.cards} />
      ) : (
        <ManageTab manage={manage} />
      )}
      {/* The open dialogs, in this order: Settings, About, Licences, the delete confirmation,
          the unlock confirmation, the conflict prompt; each draws itself in a `Modal`. */}
      {settingsDialog.state.open && <SettingsDialog dialog={settingsDialog} />}
      {menu.aboutOpen && (
        <AboutDialog
          version={menu.version}
          onClose={menu.closeAbout}
          onLicenses={menu.openLicenses}
        />
      )}
      {licensesContent.kind !== 'none' && (
        <LicensesDialog content={licensesContent} onClose={menu.licenses.close} />
      )}
      <ManageDialogs manage={manage} />
    </main>
  );
}
