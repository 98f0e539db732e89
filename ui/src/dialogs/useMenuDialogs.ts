import { useCallback, useState } from 'react';
import { useAppVersion } from './useAppVersion';
import { useLicensesDialog } from './useLicensesDialog';

/** What the menu leads to besides Settings: the About dialog, the Licences dialog, the version. */
export function useMenuDialogs() {
  const [aboutOpen, setAboutOpen] = useState(false);
  const licenses = useLicensesDialog();
  const version = useAppVersion();
  const openLicenses = licenses.open;
  return {
    aboutOpen,
    version,
    licenses,
    openAbout: useCallback(() => setAboutOpen(true), []),
    closeAbout: useCallback(() => setAboutOpen(false), []),
    openLicenses: useCallback(() => {
      setAboutOpen(false);
      openLicenses();
    }, [openLicenses]),
  };
}
